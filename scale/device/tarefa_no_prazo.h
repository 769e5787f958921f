#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tarvex {

// Runs `tarefa` on a thread of its own and waits at most `prazo` for what it returns: a call
// that may hang (a name lookup) costs the caller, who holds the scale, no more than its limit.
// What a task given up returns later is handed to `descartar`, so nothing it found is leaked.
template <class T, class Tarefa, class Descartar>
std::optional<T> ExecutarNoPrazo(Tarefa tarefa, Descartar descartar,
                                 std::chrono::milliseconds prazo) {
  struct Estado {
    std::mutex mutex;
    std::condition_variable pronto;
    std::optional<T> resultado;
    bool abandonado = false;
  };
  auto estado = std::make_shared<Estado>();
  std::thread([estado, tarefa = std::move(tarefa), descartar = std::move(descartar)]() mutable {
    T resultado = tarefa();
    std::lock_guard trava(estado->mutex);
    if (estado->abandonado) {
      descartar(resultado);
      return;
    }
    estado->resultado = std::move(resultado);
    estado->pronto.notify_all();
  }).detach();
  std::unique_lock trava(estado->mutex);
  if (!estado->pronto.wait_for(trava, prazo, [&] { return estado->resultado.has_value(); })) {
    estado->abandonado = true;
    return std::nullopt;
  }
  return std::move(estado->resultado);
}

}  // namespace tarvex
