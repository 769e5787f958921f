/*
 * Entry points a service host calls to pause, continue, start and stop the service. Start and stop
 * catch any std::exception, log its text and return false, so a failure never escapes to the
 * caller.
 */
#include "service/host.h"

#include <exception>
#include <string>

#include "base/conversoes.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"
#include "service/notificacao_systemd.h"

namespace tarvex {

void ServicePause() {
  PausarServico();
  GravarLog("Serviço Pausado");
}

void ServiceContinue() {
  ContinuarServico();
  GravarLog("Serviço Continue");
}

bool ServiceStart() {
  try {
    // An instance of the packaged unit names itself (--nome), so two scales' texts differ.
    if (Aparar(NomeServico).empty()) NomeServico = kNomeUnidade;
    IniciarServico();
    GravarLog("Serviço Start");
    NotificarPronto();
    IniciarBatimento();
    return true;
  } catch (const std::exception& erro) {
    GravarLog(std::string("Erro ao iniciar serviço: ") + erro.what());
    return false;
  }
}

// The stop is logged first, and Finalizar runs last, after the stop is announced and the heartbeat
// halted.
bool ServiceStop() {
  try {
    GravarLog("Serviço Stop");
    NotificarParada();
    PararBatimento();
    Finalizar();
    return true;
  } catch (const std::exception& erro) {
    GravarLog(std::string("Erro ao parar serviço: ") + erro.what());
    return false;
  }
}

}  // namespace tarvex
