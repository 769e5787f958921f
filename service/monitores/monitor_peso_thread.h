#pragma once

#include <atomic>

#include "service/balanca/balanca.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/thread_servico.h"

namespace tarvex {

// The manual weight monitor: polls the scale and tells the webhook when a load arrives or
// leaves (occupation policy) or when the weight changes beyond the tolerance (comparison
// policy).
class TMonitorarPesoBalancaThread : public ThreadServico {
 public:
  // `balanca`: the service's scale, looked up on each pass.
  TMonitorarPesoBalancaThread(ContextoServico& contexto, const Global<TBalancaService>& balanca);
  ~TMonitorarPesoBalancaThread() override;

  void Pause();
  void Continue();

 protected:
  void Execute() override;
  void AoIniciar() override;

 private:
  void Anunciar();
  void Passar();
  bool PesoNovo(double PesoAtual) const;

  ContextoServico& contexto_;
  const Global<TBalancaService>& balanca_;
  std::atomic<bool> FPaused{false};
  double FUltimoPesoLido = 0;
};

}  // namespace tarvex
