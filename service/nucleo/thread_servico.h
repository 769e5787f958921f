#pragma once

#include <chrono>

#include "base/fio.h"

namespace tarvex {

// A service thread: created suspended, started by Start, asked to end by SolicitarTermino.
// Its sleeps wake at once on that request, so a stop never waits out a whole interval.
class ThreadServico {
 public:
  ThreadServico() = default;
  virtual ~ThreadServico() = default;
  ThreadServico(const ThreadServico&) = delete;
  ThreadServico& operator=(const ThreadServico&) = delete;

  // AoIniciar runs before Start returns: what a thread says on starting is then never logged
  // after a stop that follows at once.
  void Start() {
    AoIniciar();
    fio_.Iniciar([this] { Execute(); });
  }

  void SolicitarTermino() { fio_.SolicitarParada(); }

  // Requests the end and waits for Execute to return. From the thread itself (a pass that ends
  // the process) it does not wait: a thread never waits for itself.
  void Terminar() { fio_.Parar(); }

 protected:
  virtual void Execute() = 0;
  virtual void AoIniciar() {}

  bool Terminado() const { return fio_.ParadaSolicitada(); }

  // Sleeps `milissegundos`; false when the end was requested meanwhile.
  bool Dormir(int milissegundos) {
    return fio_.Dormir(std::chrono::milliseconds(milissegundos < 0 ? 0 : milissegundos));
  }

 private:
  Fio fio_;
};

}  // namespace tarvex
