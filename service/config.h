#pragma once

#include "base/configuracao.h"
#include "service/registro.h"

namespace tarvex {

extern Registro<TConfigService> ConfigService;
extern Registro<TConfigBalanca> ConfigBalanca;
extern Registro<TConfigWebHook> ConfigWebHook;
extern Registro<TConfigMqtt> ConfigMqtt;

// Creates config.ini with the [Service] defaults when no file exists at ArqConfigINI.
void CriarConfigPadrao();
// Fills the records from ArqConfigINI; a missing file gives every default.
void CarregarConfig();

}  // namespace tarvex
