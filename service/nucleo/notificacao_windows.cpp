// The service control manager learns of the start and the stop from the host itself, and has no
// liveness heartbeat: nothing more to tell it here.
#include "service/nucleo/notificacao_systemd.h"

namespace tarvex {

void NotificarPronto() {}
void NotificarParada() {}
void MarcarInicioPasse() {}
void MarcarFimPasse() {}
void IniciarBatimento(const ContextoServico&) {}
void PararBatimento() {}

}  // namespace tarvex
