/*
 * Background reader for the live stream. While the hub has a subscriber and no monitor feeds it,
 * the reader asks the scale for an event read, then sleeps IntervaloEventosMs. The scale and
 * manual monitor are looked up through their Global holders on every pass.
 */
#include "service/monitores/leitor_eventos.h"

#include <chrono>
#include <utility>

#include "service/nucleo/config.h"

namespace tarvex {

bool LeitorEventos::MonitorAlimentaEventos() const {
  // A defined manual monitor is enough on its own to count as feeding the hub.
  if (monitorPeso_) return true;
  auto balanca = balanca_.Obter();
  return balanca && contexto_.ConfigBalanca.Copia().MonitorarBalanca &&
         !contexto_.ConfigService.Copia().MonitorarBalancaManual && balanca->BalancaAtivo();
}

LeitorEventos::LeitorEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central,
                             const Global<TBalancaService>& balanca,
                             const Global<TMonitorarPesoBalancaThread>& monitorPeso)
    : contexto_(contexto),
      central_(std::move(central)),
      balanca_(balanca),
      monitorPeso_(monitorPeso) {
  // Started in the body rather than the initialiser list, so every member is set before Executar
  // can run.
  fio_.Iniciar([this] { Executar(); });
}

LeitorEventos::~LeitorEventos() {
  fio_.Parar();
}

void LeitorEventos::Executar() {
  while (central_->AguardarAssinante(fio_.Parada())) {
    const int intervalo = contexto_.ConfigService.Copia().IntervaloEventosMs;
    auto balanca = balanca_.Obter();
    if (balanca && !contexto_.ServicoPausado && !MonitorAlimentaEventos())
      balanca->LerPesoEventos();
    // Released before sleeping so a scale the application replaces is not kept alive by this
    // thread.
    balanca.reset();
    // Returns false when a stop is requested during the sleep, which ends the thread.
    if (!fio_.Dormir(std::chrono::milliseconds(intervalo))) return;
  }
}

}  // namespace tarvex
