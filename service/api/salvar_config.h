#pragma once

#include <functional>

namespace tarvex {

// What the application does once a section is on disk, so that the running service follows it
// (the report, the publisher, the manual monitor). Wired at start-up; a section with nothing
// wired is only written.
struct AplicacaoDoSalvamento {
  std::function<void()> Balanca;
  std::function<void()> WebHook;
  std::function<void()> Mqtt;
  std::function<void()> Service;
};
void DefinirAplicacaoDoSalvamento(AplicacaoDoSalvamento aplicacao);

// Each writes its one section of config.ini from its record and makes the running service
// follow it. A refused write raises ErroIni and leaves the file as it was.
void SalvarConfigBalanca();
void SalvarConfigWebHook();
void SalvarConfigMqtt();
void SalvarConfigService();

}  // namespace tarvex
