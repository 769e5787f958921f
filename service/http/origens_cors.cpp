#include "service/http/origens_cors.h"

#include <algorithm>

#include "base/conversoes.h"

namespace tarvex {
namespace {

const std::pair<const char*, const char*> kCabecalhosAbertos[] = {
    {"Access-Control-Allow-Origin", "*"},   {"Access-Control-Allow-Credentials", "true"},
    {"Access-Control-Allow-Headers", "*"},  {"Access-Control-Allow-Methods", "*"},
    {"Access-Control-Expose-Headers", "*"},
};

// Scheme and host compare without regard to case; a listed origin may end in "/".
std::string Normalizada(std::string_view origem) {
  while (!origem.empty() && origem.back() == '/') origem.remove_suffix(1);
  return Minusculas(origem);
}

}  // namespace

PoliticaCors::PoliticaCors(std::string_view origens) {
  std::size_t inicio = 0;
  while (inicio < origens.size()) {
    const std::size_t fim = std::min(origens.find_first_of(" \t,", inicio), origens.size());
    if (fim > inicio) origens_.push_back(Normalizada(origens.substr(inicio, fim - inicio)));
    inicio = fim + 1;
  }
}

const std::string& PoliticaCors::CabecalhosAbertos() {
  static const std::string texto = [] {
    std::string linhas;
    for (const auto& [nome, valor] : kCabecalhosAbertos)
      linhas += std::string(nome) + ": " + valor + "\r\n";
    return linhas;
  }();
  return texto;
}

PoliticaCors::Avaliacao PoliticaCors::Avaliar(std::optional<std::string_view> origem,
                                              std::string_view host, bool tls) const {
  if (Aberta()) return {false, CabecalhosAbertos()};
  // The answer depends on the Origin: a cache must not give one page's answer to another.
  Avaliacao avaliacao{false, "Vary: Origin\r\n"};
  if (!origem) return avaliacao;
  const std::string pedida = Normalizada(*origem);
  const bool propria =
      pedida == Normalizada(std::string(tls ? "https://" : "http://") + std::string(host));
  if (!propria && std::find(origens_.begin(), origens_.end(), pedida) == origens_.end()) {
    avaliacao.recusada = true;
    return avaliacao;
  }
  avaliacao.cabecalhos += "Access-Control-Allow-Origin: " + std::string(*origem) +
                          "\r\n"
                          "Access-Control-Allow-Credentials: true\r\n"
                          "Access-Control-Allow-Headers: Authorization, Content-Type\r\n"
                          "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n";
  return avaliacao;
}

}  // namespace tarvex
