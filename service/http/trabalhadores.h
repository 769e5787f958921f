#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/fio.h"

namespace tarvex {

// Threads for the work that may wait (on the scale, on a file), so the threads that serve the
// connections never do. Up to `nucleo` workers start as soon as a task finds none free; past
// that a task that no worker took within `paciencia` gets a new one, up to `maximo`, so a burst
// of quick tasks is served by the workers there are while tasks held up by slow ones still
// start. A worker left idle for `ociosidade` ends, so a burst leaves no threads behind.
class Trabalhadores {
 public:
  struct Limites {
    std::size_t maximo = 256;
    std::size_t nucleo = 2;
    std::chrono::milliseconds paciencia{5};
    std::chrono::milliseconds ociosidade{30000};
  };

  explicit Trabalhadores(Limites limites);
  ~Trabalhadores();
  Trabalhadores(const Trabalhadores&) = delete;
  Trabalhadores& operator=(const Trabalhadores&) = delete;

  void Enfileirar(std::function<void()> tarefa);
  // Workers alive now, busy or idle.
  std::size_t Vivos();
  // Runs what is waiting and returns once every worker has ended; later tasks are dropped.
  void Encerrar();

 private:
  using Relogio = std::chrono::steady_clock;
  struct Tarefa {
    std::function<void()> acao;
    Relogio::time_point chegada;
  };

  void IniciarTrabalhador();
  void Trabalhar();
  void Vigiar();

  const Limites limites_;
  // The thread that watches the queue; its lock guards the whole pool.
  Fio vigia_;
  std::condition_variable sinal_;
  std::condition_variable fim_;
  std::deque<Tarefa> tarefas_;
  std::size_t vivos_ = 0;
  std::size_t livres_ = 0;
  // Tasks queued so far: the watcher looks again at each one.
  std::size_t chegadas_ = 0;
  bool encerrar_ = false;
};

}  // namespace tarvex
