/*
 * Splits the bytes a simulated scale receives into messages and formats a log line for each.
 * SepararMensagens takes whole messages off the front of a buffer the caller keeps between calls:
 * the model's request, and, if Capacidades allows, one-byte commands and STX-framed prices. It
 * leaves in place any bytes that could still grow into a message. LinhaDoRecebido then turns each
 * message and the reply sent into text, showing non-printable bytes as hex escapes.
 */
#include "tools/simulador/recebidos.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "scale/conversoes_balanca.h"

namespace tarvex::simulacao {
namespace {

constexpr std::size_t kTamanhoQuadroPreco = 8;  // STX + six digits + ETX

bool EhComando(char byte) {
  return byte == 'T' || byte == 'Z' || byte == 'L';
}

bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Control bytes as \xNN, so a line shows any frame.
std::string Legivel(std::string_view bytes) {
  std::string texto;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      texto += c;
    } else {
      char codigo[8];
      std::snprintf(codigo, sizeof codigo, "\\x%02X", byte);
      texto += codigo;
    }
  }
  return texto;
}

// 'L' and any other byte fall to the default and print as "display".
const char* NomeDoComando(char byte) {
  switch (byte) {
    case 'T':
      return "tara";
    case 'Z':
      return "zero";
    default:
      return "display";
  }
}

}  // namespace

std::vector<MensagemRecebida> SepararMensagens(std::string& buffer, std::string_view pedido,
                                               const Capacidades& capacidades) {
  using Tipo = MensagemRecebida::Tipo;
  std::vector<MensagemRecebida> mensagens;
  std::size_t i = 0;
  while (i < buffer.size()) {
    const std::string_view resto = std::string_view(buffer).substr(i);
    // The request is tried first, so a request that begins with T, Z, L or STX is never read as a
    // command or a price.
    if (!pedido.empty() && resto.starts_with(pedido)) {
      mensagens.push_back({Tipo::Pedido, std::string(pedido)});
      i += pedido.size();
    } else if (!pedido.empty() && pedido.starts_with(resto)) {
      break;
    } else if (capacidades.comandos && EhComando(resto.front())) {
      mensagens.push_back({Tipo::Comando, std::string(1, resto.front())});
      ++i;
    } else if (capacidades.preco && resto.front() == STX) {
      const std::size_t etx = resto.find(ETX);
      // With no ETX, fewer than 8 bytes may still become a price frame, so wait. Eight or more
      // cannot, and only the STX is dropped below.
      if (etx == std::string_view::npos && resto.size() < kTamanhoQuadroPreco) break;
      // A price needs its ETX exactly at index 7 with six digits between, for example STX 001250
      // ETX.
      if (etx == kTamanhoQuadroPreco - 1 && SoDigitos(resto.substr(1, 6))) {
        mensagens.push_back({Tipo::Preco, std::string(resto.substr(0, kTamanhoQuadroPreco))});
        i += kTamanhoQuadroPreco;
      } else {
        // A frame of another length or with other bytes: refused whole when its ETX came,
        // else from its STX, and the reading goes on after it.
        const std::size_t tamanho = etx == std::string_view::npos ? 1 : etx + 1;
        mensagens.push_back({Tipo::PrecoInvalido, std::string(resto.substr(0, tamanho))});
        i += tamanho;
      }
    } else {
      ++i;
    }
  }
  buffer.erase(0, i);
  return mensagens;
}

std::string LinhaDoRecebido(const MensagemRecebida& mensagem, std::string_view resposta) {
  using Tipo = MensagemRecebida::Tipo;
  std::string respondido = " RESPOSTA ";
  if (resposta.empty())
    respondido += "nenhuma";
  else if (resposta == std::string(1, ACK))
    respondido += "ACK";
  else if (resposta == std::string(1, NAK))
    respondido += "NAK";
  else
    respondido += Legivel(resposta);
  switch (mensagem.tipo) {
    case Tipo::Comando:
      return "RECEBIDO COMANDO " + mensagem.bytes + " (" + NomeDoComando(mensagem.bytes.front()) +
             ")";
    case Tipo::Preco: {
      const std::string digitos = mensagem.bytes.substr(1, 6);
      // A Preco made by SepararMensagens holds six digits, so stoi reads it whole: "001250" gives
      // 1250 hundredths, printed as 12.50.
      const int centesimos = std::stoi(digitos);
      char preco[16];
      std::snprintf(preco, sizeof preco, "%d.%02d", centesimos / 100, centesimos % 100);
      return "RECEBIDO PRECO " + digitos + " (" + preco + "/kg)" + respondido;
    }
    case Tipo::PrecoInvalido:
      return "RECEBIDO PRECO INVALIDO " + Legivel(mensagem.bytes) + respondido;
    case Tipo::Pedido:
      break;
  }
  return {};
}

}  // namespace tarvex::simulacao
