// Debian has no libmosquitto for the cross compiler, so the Windows build has no MQTT: a broker
// set in [MQTT] is said to be ignored, and everything else goes on as without one.
#include "base/conversoes.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/logger.h"
#include "service/saidas/publicador_mqtt.h"

namespace tarvex {

PublicadorMqtt::PublicadorMqtt(const ContextoServico& contexto, TConfigMqtt config,
                               std::string base, std::shared_ptr<CentralLeituras> central,
                               ExecutorComandos executor)
    : contexto_(contexto),
      config_(std::move(config)),
      base_(std::move(base)),
      central_(std::move(central)),
      executor_(std::move(executor)) {
  GravarLog(contexto_, "MQTT: esta versão do ServiceTarvex para Windows não tem MQTT; o servidor " +
                           config_.Servidor +
                           " de [MQTT] é ignorado. Use o webhook ou a API HTTP.");
}

PublicadorMqtt::~PublicadorMqtt() = default;

std::string PublicadorMqtt::Estado() const {
  return "indisponível nesta versão para Windows";
}

std::size_t PublicadorMqtt::Descartados() const {
  return 0;
}

}  // namespace tarvex
