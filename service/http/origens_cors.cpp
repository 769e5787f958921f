#include "service/http/origens_cors.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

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

// A Host named by an IP address ("10.0.0.5:50994", "[::1]:50994"). A page can only have such an
// origin when it came from that address and port, the API itself; a name, even one equal to the
// Origin, may have been pointed at this machine by the page's own site (DNS rebinding).
bool HostPorEndereco(std::string_view host) {
  std::string_view nome = host;
  if (nome.starts_with('[')) {
    nome = nome.substr(1, nome.find(']') == std::string_view::npos ? 0 : nome.find(']') - 1);
  } else if (const auto doisPontos = nome.rfind(':'); doisPontos != std::string_view::npos) {
    nome = nome.substr(0, doisPontos);
  }
  boost::system::error_code erro;
  boost::asio::ip::make_address(std::string(nome), erro);
  return !nome.empty() && !erro;
}

}  // namespace

bool CorpoDeOutraOrigemSemPermissao(std::optional<std::string_view> origem, std::string_view host,
                                    bool tls, std::string_view tipo) {
  if (!origem) return false;
  const std::string propria = std::string(tls ? "https://" : "http://") + std::string(host);
  if (!host.empty() && Normalizada(*origem) == Normalizada(propria)) return false;
  const std::string_view midia = tipo.substr(0, std::min(tipo.find(';'), tipo.size()));
  return Minusculas(Aparar(midia)) != "application/json";
}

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
      HostPorEndereco(host) &&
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
