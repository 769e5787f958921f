#pragma once

#include <memory>

#include "base/fio.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// Reads the scale for the live stream while someone subscribes and nothing else feeds the hub:
// neither the manual monitor nor the component's own monitoring runs, and no scale save is in
// progress. Reads back to back with IntervaloEventosMs between them, taking its turn on the
// scale's lock like every other exchange. With no subscriber it waits and reads nothing.
class LeitorEventos {
 public:
  LeitorEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central);
  // Returns once the read in progress, if any, has ended.
  ~LeitorEventos();
  LeitorEventos(const LeitorEventos&) = delete;
  LeitorEventos& operator=(const LeitorEventos&) = delete;

 private:
  void Executar();

  ContextoServico& contexto_;
  std::shared_ptr<CentralLeituras> central_;
  Fio fio_;
};

// Whether the service's monitors feed the hub now, so the stream needs no reads of its own.
bool MonitorAlimentaEventos(const ContextoServico& contexto);

}  // namespace tarvex
