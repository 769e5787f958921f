#include "service/http/trabalhadores.h"

#include <utility>

namespace tarvex {

Trabalhadores::Trabalhadores(Limites limites) : limites_(limites) {}

Trabalhadores::~Trabalhadores() {
  Encerrar();
}

void Trabalhadores::Enfileirar(std::function<void()> tarefa) {
  auto trava = vigia_.Travar();
  if (encerrar_) return;
  tarefas_.push_back({std::move(tarefa), Relogio::now()});
  if (livres_ >= tarefas_.size()) {
    sinal_.notify_one();
  } else if (vivos_ < limites_.nucleo && vivos_ < limites_.maximo) {
    IniciarTrabalhador();
  } else if (vivos_ < limites_.maximo) {
    if (!vigia_.Iniciado()) vigia_.Iniciar([this] { Vigiar(); });
    ++chegadas_;
    vigia_.Avisar();
  }
}

std::size_t Trabalhadores::Vivos() {
  auto trava = vigia_.Travar();
  return vivos_;
}

void Trabalhadores::Encerrar() {
  {
    auto trava = vigia_.Travar();
    encerrar_ = true;
    sinal_.notify_all();
    vigia_.SolicitarParada();
    fim_.wait(trava, [this] { return vivos_ == 0; });
  }
  vigia_.Parar();
}

// With the lock held.
void Trabalhadores::IniciarTrabalhador() {
  ++vivos_;
  // Detached: a worker that retires is not joined by anyone; Encerrar waits on the count.
  std::thread([this] { Trabalhar(); }).detach();
}

void Trabalhadores::Trabalhar() {
  auto trava = vigia_.Travar();
  for (;;) {
    ++livres_;
    const bool temTarefa = sinal_.wait_for(trava, limites_.ociosidade,
                                           [this] { return encerrar_ || !tarefas_.empty(); });
    --livres_;
    if (!temTarefa || tarefas_.empty()) break;
    auto tarefa = std::move(tarefas_.front().acao);
    tarefas_.pop_front();
    trava.unlock();
    tarefa();
    tarefa = nullptr;
    trava.lock();
  }
  // The last touch of this object: Encerrar may destroy it as soon as the lock is let go.
  if (--vivos_ == 0) fim_.notify_all();
}

// Starts a worker for a task that waited its patience out with every worker busy.
void Trabalhadores::Vigiar() {
  auto trava = vigia_.Travar();
  while (!vigia_.ParadaSolicitada()) {
    const std::size_t chegadas = chegadas_;
    const auto outraChegada = [&] { return chegadas_ != chegadas; };
    if (tarefas_.size() <= livres_ || vivos_ >= limites_.maximo) {
      vigia_.Aguardar(trava, outraChegada);
      continue;
    }
    const auto prazo = tarefas_.front().chegada + limites_.paciencia;
    if (Relogio::now() >= prazo) {
      IniciarTrabalhador();
      // The new worker counts as free once it runs; give it the time to.
      vigia_.AguardarPor(trava, limites_.paciencia, outraChegada);
    } else {
      vigia_.AguardarAte(trava, prazo, outraChegada);
    }
  }
}

}  // namespace tarvex
