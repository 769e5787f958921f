/*
 * Runs a background thread that, while the reading hub has at least one subscriber, asks the scale
 * for an event read every IntervaloEventosMs, unless one of the service's monitors already feeds
 * the hub. The destructor requests a stop and joins, so no read outlives the object.
 */
#include "service/leitor_eventos.h"

#include <chrono>
#include <utility>

#include "service/balanca.h"
#include "service/config.h"
#include "service/estado.h"

namespace tarvex {

// True at once while MonitorPeso is set. Otherwise it needs all four: a scale exists,
// MonitorarBalanca is on, manual monitoring is off, and the scale is active.
bool MonitorAlimentaEventos() {
  if (MonitorPeso) return true;
  auto balanca = BalancaService.Obter();
  return balanca && ConfigBalanca.Copia().MonitorarBalanca &&
         !ConfigService.Copia().MonitorarBalancaManual && balanca->BalancaAtivo();
}

LeitorEventos::LeitorEventos(std::shared_ptr<CentralLeituras> central)
    : central_(std::move(central)),
      fio_([this](std::stop_token parada) { Executar(std::move(parada)); }) {}

LeitorEventos::~LeitorEventos() {
  fio_.request_stop();
  if (fio_.joinable()) fio_.join();
}

// The predicate is never true, so the wait lasts the full interval unless a stop is requested. The
// return value tells the loop whether to continue.
bool LeitorEventos::Pausar(std::stop_token parada, int milissegundos) {
  std::unique_lock trava(mutex_);
  sinal_.wait_for(trava, parada, std::chrono::milliseconds(milissegundos), [] { return false; });
  return !parada.stop_requested();
}

void LeitorEventos::Executar(std::stop_token parada) {
  // Blocks while nobody subscribes, so an idle stream costs no scale traffic.
  while (central_->AguardarAssinante(parada)) {
    const int intervalo = ConfigService.Copia().IntervaloEventosMs;
    auto balanca = BalancaService.Obter();
    if (balanca && !ServicoPausado && !MonitorAlimentaEventos()) balanca->LerPesoEventos();
    // Dropped before the pause so the sleeping thread does not keep a replaced scale object alive.
    balanca.reset();
    if (!Pausar(parada, intervalo)) return;
  }
}

}  // namespace tarvex
