#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarvex {

// Threads for the work that may wait (on the scale, on a file), so the threads that serve the
// connections never do. A worker is started when a task finds none free, up to `maximo`; past
// it tasks wait their turn. A worker left idle for `ociosidade` ends, so a burst leaves no
// threads behind.
class Trabalhadores {
 public:
  Trabalhadores(std::size_t maximo, std::chrono::milliseconds ociosidade);
  ~Trabalhadores();
  Trabalhadores(const Trabalhadores&) = delete;
  Trabalhadores& operator=(const Trabalhadores&) = delete;

  void Enfileirar(std::function<void()> tarefa);
  // Runs what is waiting and returns once every worker has ended; later tasks are dropped.
  void Encerrar();

 private:
  void Trabalhar();

  const std::size_t maximo_;
  const std::chrono::milliseconds ociosidade_;
  std::mutex mutex_;
  std::condition_variable sinal_;
  std::condition_variable fim_;
  std::deque<std::function<void()>> tarefas_;
  std::size_t vivos_ = 0;
  std::size_t livres_ = 0;
  bool encerrar_ = false;
};

}  // namespace tarvex
