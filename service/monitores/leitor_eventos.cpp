#include "service/monitores/leitor_eventos.h"

#include <chrono>
#include <utility>

#include "service/balanca/balanca.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"

namespace tarvex {

bool MonitorAlimentaEventos(const ContextoServico& contexto) {
  if (MonitorPeso) return true;
  auto balanca = BalancaService.Obter();
  return balanca && contexto.ConfigBalanca.Copia().MonitorarBalanca &&
         !contexto.ConfigService.Copia().MonitorarBalancaManual && balanca->BalancaAtivo();
}

LeitorEventos::LeitorEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central)
    : contexto_(contexto), central_(std::move(central)) {
  fio_.Iniciar([this] { Executar(); });
}

LeitorEventos::~LeitorEventos() {
  fio_.Parar();
}

void LeitorEventos::Executar() {
  while (central_->AguardarAssinante(fio_.Parada())) {
    const int intervalo = contexto_.ConfigService.Copia().IntervaloEventosMs;
    auto balanca = BalancaService.Obter();
    if (balanca && !contexto_.ServicoPausado && !MonitorAlimentaEventos(contexto_))
      balanca->LerPesoEventos();
    balanca.reset();
    if (!fio_.Dormir(std::chrono::milliseconds(intervalo))) return;
  }
}

}  // namespace tarvex
