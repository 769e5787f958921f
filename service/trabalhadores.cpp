#include "service/trabalhadores.h"

#include <thread>
#include <utility>

namespace tarvex {

Trabalhadores::Trabalhadores(std::size_t maximo, std::chrono::milliseconds ociosidade)
    : maximo_(maximo), ociosidade_(ociosidade) {}

Trabalhadores::~Trabalhadores() {
  Encerrar();
}

void Trabalhadores::Enfileirar(std::function<void()> tarefa) {
  std::lock_guard trava(mutex_);
  if (encerrar_) return;
  tarefas_.push_back(std::move(tarefa));
  if (livres_ >= tarefas_.size() || vivos_ >= maximo_) {
    sinal_.notify_one();
    return;
  }
  ++vivos_;
  // Detached: a worker that retires is not joined by anyone; Encerrar waits on the count.
  std::thread([this] { Trabalhar(); }).detach();
}

void Trabalhadores::Encerrar() {
  std::unique_lock trava(mutex_);
  encerrar_ = true;
  sinal_.notify_all();
  fim_.wait(trava, [this] { return vivos_ == 0; });
}

void Trabalhadores::Trabalhar() {
  std::unique_lock trava(mutex_);
  for (;;) {
    ++livres_;
    const bool temTarefa =
        sinal_.wait_for(trava, ociosidade_, [this] { return encerrar_ || !tarefas_.empty(); });
    --livres_;
    if (!temTarefa || tarefas_.empty()) break;
    auto tarefa = std::move(tarefas_.front());
    tarefas_.pop_front();
    trava.unlock();
    tarefa();
    tarefa = nullptr;
    trava.lock();
  }
  // The last touch of this object: Encerrar may destroy it as soon as the lock is let go.
  if (--vivos_ == 0) fim_.notify_all();
}

}  // namespace tarvex
