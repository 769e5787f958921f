#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scale/device/tvx_device.h"

// A scripted scale, for tests: a device back-end that answers each request from a script of
// request -> answer exchanges, in pieces, late or never, in the same process and in
// milliseconds. It records what the frame did (requests, purges) in order, so a test checks the
// frame's timing, purges, retries and traffic log without a real port.
namespace tarvex {

class Roteiro {
 public:
  using Relogio = std::chrono::steady_clock;

  // A piece of an answer, arriving `depois` after the previous piece (the first: after the
  // request).
  struct Pedaco {
    std::string bytes;
    std::chrono::milliseconds depois{0};
  };
  // One exchange: the request the frame must send and the scale's answer; no pieces, no answer.
  struct Troca {
    std::string pedido;
    std::vector<Pedaco> resposta;
  };

  explicit Roteiro(std::vector<Troca> trocas = {});

  // Appends an exchange.
  Roteiro& Trocar(Troca troca);
  // Appends an exchange whose answer arrives whole, right after the request.
  Roteiro& Responder(std::string pedido, std::string resposta);
  // Appends an exchange that is never answered.
  Roteiro& Calar(std::string pedido);
  // Bytes that the scale sends by itself, arriving `depois` from now; a delay kept by the
  // script rather than by a sleeping thread holds however late any thread is scheduled.
  void Transmitir(std::string_view bytes, std::chrono::milliseconds depois = {});
  // The next delivery returns nothing, `alem` after its limit: a reader descheduled past its
  // deadline while the scale's bytes arrived.
  void Atrasar(std::chrono::milliseconds alem);

  // What happened, in order: "limpar" for a purge, "pedido " + the bytes for a request, and
  // "inesperado " + the bytes for a request that is not the next exchange's (it gets no answer).
  std::vector<std::string> Eventos() const;
  int Pedidos() const;
  // Whether every exchange of the script was asked.
  bool Cumprido() const;

  // The back-end's side.
  void ReceberPedido(std::string_view bytes);
  // The bytes that arrived within `limite` (empty when none).
  std::string Entregar(std::chrono::milliseconds limite);
  int Disponiveis();
  void Limpar();

 private:
  struct Agendado {
    Relogio::time_point quando;
    std::string bytes;
  };
  void MoverChegados(Relogio::time_point agora);

  mutable std::mutex mutex_;
  std::condition_variable sinal_;
  std::deque<Troca> trocas_;
  std::deque<Agendado> agendados_;
  std::string chegados_;
  std::vector<std::string> eventos_;
  int pedidos_ = 0;
  std::chrono::milliseconds atraso_{0};
};

// While set, `device` opens the scripted scale whatever its port text says (the text still names
// the port in the log). Set while inactive.
void Roteirizar(TTvxDevice& device, std::shared_ptr<Roteiro> roteiro);

}  // namespace tarvex
