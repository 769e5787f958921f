#include "tools/simulador/reproducao.h"

#include <cctype>

namespace tarvex::simulacao {
namespace {

constexpr std::string_view kInicio = "-- ", kSeparador = " - ";
constexpr std::string_view kTx = " TX -> ", kRx = " RX <- ";

bool Digitos(std::string_view texto, std::size_t inicio, std::size_t quantos) {
  for (std::size_t i = inicio; i < inicio + quantos; ++i)
    if (i >= texto.size() || !std::isdigit(static_cast<unsigned char>(texto[i]))) return false;
  return true;
}

bool Separador(std::string_view texto, std::size_t i) {
  return i < texto.size() && !std::isdigit(static_cast<unsigned char>(texto[i])) && texto[i] != ' ';
}

// "hh:nn:ss:zzz", with any separator the regional settings put between the figures.
bool EhHora(std::string_view texto, std::size_t i) {
  return Digitos(texto, i, 2) && Separador(texto, i + 2) && Digitos(texto, i + 3, 2) &&
         Separador(texto, i + 5) && Digitos(texto, i + 6, 2) && Separador(texto, i + 8) &&
         Digitos(texto, i + 9, 3);
}

// The text of a line that begins a record ("-- dd/mm hh:nn:ss:zzz - "), or nothing.
std::optional<std::string_view> TextoDoRegistro(std::string_view linha) {
  if (!linha.starts_with(kInicio)) return std::nullopt;
  const std::size_t d = kInicio.size();
  if (!(Digitos(linha, d, 2) && Separador(linha, d + 2) && Digitos(linha, d + 3, 2) &&
        d + 5 < linha.size() && linha[d + 5] == ' ' && EhHora(linha, d + 6)))
    return std::nullopt;
  const std::size_t fim = d + 6 + 12;
  if (linha.substr(fim, kSeparador.size()) != kSeparador) return std::nullopt;
  return linha.substr(fim + kSeparador.size());
}

enum class Sentido { Enviado, Recebido, Outro };

// " - hh:nn:ss:zzz TX -> " or " RX <- " before the bytes (a driver that writes "- " without the
// blank first too); anything else is another driver line (the banner, a reading, a command)
// that plays no part.
Sentido SentidoDe(std::string_view texto, std::string& bytes) {
  if (texto.starts_with(' ')) texto.remove_prefix(1);
  if (!texto.starts_with("- ") || !EhHora(texto, 2)) return Sentido::Outro;
  const std::string_view marca = texto.substr(2 + 12, kTx.size());
  if (marca != kTx && marca != kRx) return Sentido::Outro;
  bytes = std::string(texto.substr(2 + 12 + kTx.size()));
  return marca == kTx ? Sentido::Enviado : Sentido::Recebido;
}

}  // namespace

std::vector<TrocaGravada> LerLogDeTrafego(std::string_view texto,
                                          const std::function<void(const std::string&)>& aviso,
                                          bool emLinhas) {
  // The records, each with its continuation lines joined back by the CR LF they were split at.
  std::vector<std::string> registros;
  std::size_t numero = 0;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    std::string_view linha = texto.substr(inicio, fim - inicio);
    inicio = fim + 1;
    ++numero;
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    if (auto registro = TextoDoRegistro(linha)) {
      registros.emplace_back(*registro);
    } else if (linha.starts_with(kInicio)) {
      aviso("linha " + std::to_string(numero) + " ignorada: data e hora ilegíveis");
    } else if (!registros.empty()) {
      registros.back() += "\r\n" + std::string(linha);
    } else if (!linha.empty()) {
      aviso("linha " + std::to_string(numero) + " ignorada: não é uma linha do log da balança");
    }
  }

  std::vector<TrocaGravada> trocas;
  for (const auto& registro : registros) {
    std::string bytes;
    switch (SentidoDe(registro, bytes)) {
      case Sentido::Enviado:
        trocas.push_back({std::move(bytes), {}});
        break;
      case Sentido::Recebido:
        // Without a request before it, each answer is one transmission of its own.
        if (trocas.empty() || trocas.back().pedido.empty()) trocas.push_back({});
        trocas.back().resposta += bytes;
        if (emLinhas) trocas.back().resposta += '\r';
        break;
      case Sentido::Outro:
        break;
    }
  }
  return trocas;
}

Reprodutor::Reprodutor(std::vector<TrocaGravada> trocas) : trocas_(std::move(trocas)) {
  for (const auto& troca : trocas_) semPedidos_ = semPedidos_ && troca.pedido.empty();
}

std::optional<std::string> Reprodutor::Responder(std::string_view pedido) {
  // A log whose driver does not write its requests: every request takes the next answer.
  if (semPedidos_) pedido = {};
  for (std::size_t i = proxima_; i < trocas_.size(); ++i) {
    if (trocas_[i].pedido != pedido) continue;
    proxima_ = i + 1;
    ultima_ = trocas_[i].resposta;
    return ultima_;
  }
  return ultima_;
}

}  // namespace tarvex::simulacao
