#pragma once

#include "base/configuracao.h"
#include "service/nucleo/compartilhado.h"

namespace tarvex {

extern Compartilhado<TConfigService> ConfigService;
extern Compartilhado<TConfigBalanca> ConfigBalanca;
extern Compartilhado<TConfigWebHook> ConfigWebHook;
extern Compartilhado<TConfigMqtt> ConfigMqtt;

// Creates config.ini with the [Service] defaults when no file exists at ArqConfigINI.
void CriarConfigPadrao();
// Fills the records from ArqConfigINI; a missing file gives every default.
void CarregarConfig();
// The manual monitor runs when it is asked for and the webhook has where to send.
bool MonitoramentoManualConfigurado();

}  // namespace tarvex
