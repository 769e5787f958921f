#pragma once

#include "base/configuracao.h"

namespace tarvex {

// Each writes its one section of config.ini from the record a request made, and only once the
// file holds it makes the running service follow it: a write that fails (ErroIni; ErroValorIni
// for a value the file cannot hold) leaves both the file and the running configuration as they
// were. The fields a POST of the section carries are taken from `novo`; the run-time fields stay.
void SalvarConfigBalanca(const TConfigBalanca& novo);
void SalvarConfigWebHook(const TConfigWebHook& novo);
// Writes [MQTT] and restarts the publisher with it.
void SalvarConfigMqtt(const TConfigMqtt& novo);
void SalvarConfigService(const TConfigService& novo);

}  // namespace tarvex
