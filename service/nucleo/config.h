#pragma once

#include <string>

#include "base/configuracao.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// Creates config.ini with the [Service] defaults when no file exists at ArqConfigINI.
void CriarConfigPadrao(const ContextoServico& contexto);
// Fills the records from ArqConfigINI; a missing file gives every default.
void CarregarConfig(ContextoServico& contexto);
// The manual monitor runs when it is asked for and the webhook has where to send.
bool MonitoramentoManualConfigurado(const ContextoServico& contexto);
// The scale's occupancy as the webhook and the API tell it: "ocupado", "livre", or empty (the
// component's own notifications). Every reader and notifier records it here.
void RegistrarOcupacao(ContextoServico& contexto, const std::string& ocupacao);
// The occupancy of a reading: "livre" for exactly 0, "ocupado" for any other weight.
void RegistrarOcupacao(ContextoServico& contexto, double peso);

}  // namespace tarvex
