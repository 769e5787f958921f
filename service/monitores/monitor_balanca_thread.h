#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "service/balanca/balanca.h"
#include "service/monitores/retencao_logs.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/thread_servico.h"

namespace tarvex {

// The housekeeping thread: each pass reopens a scale that is not active, keeps the scale log on
// today's file, lets the log retention run, and then runs the pass's task that the application
// gave it (the move of the HTTP listener after a port change).
class TMonitorBalancaThread : public ThreadServico {
 public:
  // `balanca`: the service's scale, looked up on each pass.
  TMonitorBalancaThread(ContextoServico& contexto, const Global<TBalancaService>& balanca,
                        std::function<void()> tarefaDoPasse = {});
  ~TMonitorBalancaThread() override;

  void Pause();
  void Continue();

  // Passes between two check reads of an idle active scale.
  static constexpr int kPassesEntreLeiturasDeVerificacao = 20;

 protected:
  void Execute() override;
  void AoIniciar() override;

 private:
  void Passar();

  ContextoServico& contexto_;
  const Global<TBalancaService>& balanca_;
  std::atomic<bool> FPaused{false};
  bool silencioso_ = false;
  int passesSemLeitura_ = 0;
  const std::function<void()> FTarefaDoPasse;
  RetencaoLogs FRetencao;
};

}  // namespace tarvex
