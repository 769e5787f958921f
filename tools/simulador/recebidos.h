#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scale/modelos.h"

// What a simulated scale makes of the bytes it receives.
namespace tarvex::simulacao {

struct MensagemRecebida {
  enum class Tipo {
    Pedido,         // the model's weight request
    Preco,          // STX, six digits (the price in hundredths), ETX
    PrecoInvalido,  // an STX that begins no price frame
    Comando,        // an operator command: one byte, "T", "Z" or "L"
  };
  Tipo tipo;
  std::string bytes;
};

// Takes every whole message off the front of `buffer`, in order: the model's request and, when
// the model offers them, price frames and commands. Bytes that begin no message are dropped;
// those that may begin one still arriving stay.
std::vector<MensagemRecebida> SepararMensagens(std::string& buffer, std::string_view pedido,
                                               const Capacidades& capacidades);

// The line the simulator prints for a price or a command it received, with the answer it gave
// (empty for a command, which gets none, and for a price it did not answer).
std::string LinhaDoRecebido(const MensagemRecebida& mensagem, std::string_view resposta);

}  // namespace tarvex::simulacao
