#pragma once

#include <memory>

#include "base/fio.h"
#include "service/balanca/balanca.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// Reads the scale for the live stream while someone subscribes and nothing else feeds the hub:
// neither the manual monitor nor the component's own monitoring runs, and no scale save is in
// progress. Reads back to back with IntervaloEventosMs between them, taking its turn on the
// scale's lock like every other exchange. With no subscriber it waits and reads nothing.
class LeitorEventos {
 public:
  // `balanca` and `monitorPeso`: the service's scale and manual monitor, looked up on each pass
  // since the application makes and ends them while this reads.
  LeitorEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central,
                const Global<TBalancaService>& balanca,
                const Global<TMonitorarPesoBalancaThread>& monitorPeso);
  // Returns once the read in progress, if any, has ended.
  ~LeitorEventos();
  LeitorEventos(const LeitorEventos&) = delete;
  LeitorEventos& operator=(const LeitorEventos&) = delete;

 private:
  void Executar();
  // Whether the service's monitors feed the hub now, so the stream needs no reads of its own.
  bool MonitorAlimentaEventos() const;

  ContextoServico& contexto_;
  std::shared_ptr<CentralLeituras> central_;
  const Global<TBalancaService>& balanca_;
  const Global<TMonitorarPesoBalancaThread>& monitorPeso_;
  Fio fio_;
};

}  // namespace tarvex
