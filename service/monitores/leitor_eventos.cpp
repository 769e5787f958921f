#include "service/monitores/leitor_eventos.h"

#include <chrono>
#include <utility>

#include "service/balanca/balanca.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"

namespace tarvex {

bool MonitorAlimentaEventos() {
  if (MonitorPeso) return true;
  auto balanca = BalancaService.Obter();
  return balanca && ConfigBalanca.Copia().MonitorarBalanca &&
         !ConfigService.Copia().MonitorarBalancaManual && balanca->BalancaAtivo();
}

LeitorEventos::LeitorEventos(std::shared_ptr<CentralLeituras> central)
    : central_(std::move(central)) {
  fio_.Iniciar([this] { Executar(); });
}

LeitorEventos::~LeitorEventos() {
  fio_.Parar();
}

void LeitorEventos::Executar() {
  while (central_->AguardarAssinante(fio_.Parada())) {
    const int intervalo = ConfigService.Copia().IntervaloEventosMs;
    auto balanca = BalancaService.Obter();
    if (balanca && !ServicoPausado && !MonitorAlimentaEventos()) balanca->LerPesoEventos();
    balanca.reset();
    if (!fio_.Dormir(std::chrono::milliseconds(intervalo))) return;
  }
}

}  // namespace tarvex
