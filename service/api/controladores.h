#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "service/api/rotas_api.h"
#include "service/balanca/balanca.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

// A POST body that is JSON but not an object: the handler gives up before its own error
// handling, and the server answers with its generic 500.
class CorpoNaoObjeto : public std::runtime_error {
 public:
  CorpoNaoObjeto() : std::runtime_error("O corpo da requisição não é um objeto JSON.") {}
};

// `balanca`, in the handlers that reach the scale: the service's scale service, looked up on
// each request; none answers as a scale that could not be read.
struct TPesoController {
  // `desistencia`: the read gives up once it is asked, before the next attempt.
  static RespostaApi GetPeso(const ContextoServico& contexto,
                             const Global<TBalancaService>& balanca,
                             std::stop_token desistencia = {});
  // The reading with its facts, always 200: from the hub when a monitor read the scale within
  // its interval, otherwise one read of the scale.
  static RespostaApi GetLeitura(ContextoServico& contexto, const Global<TBalancaService>& balanca);
  // A read as GET /api/v1/peso makes it, with the code, its text, and the bytes of the exchange
  // with the scale, readable: for a person trying the scale out.
  static RespostaApi GetPesoDetalhado(const ContextoServico& contexto,
                                      const Global<TBalancaService>& balanca,
                                      std::stop_token desistencia = {});
};

struct TBalancaController {
  static RespostaApi GetBalanca(ContextoServico& contexto);
  static RespostaApi CadastrarBalanca(ContextoServico& contexto,
                                      const Global<TBalancaService>& balanca,
                                      const std::string& corpo);
};

// What a point of sale asks of the scale besides the weight: a price on its display, a command.
struct TOperadorBalancaController {
  static RespostaApi EnviarPrecoKg(const Global<TBalancaService>& balanca,
                                   const std::string& corpo);
  static RespostaApi EnviarComando(const Global<TBalancaService>& balanca,
                                   const std::string& corpo);
};

struct TWebhookController {
  static RespostaApi GetWebhook(ContextoServico& contexto);
  // The webhook's probe (one POST to TesteAPI), answered with what the webhook did.
  static RespostaApi TestarWebhook(ContextoServico& contexto);
  static RespostaApi CadastrarWebhook(ContextoServico& contexto, const std::string& corpo);
};

struct TMqttController {
  static RespostaApi GetMqtt(ContextoServico& contexto);
  // `estado`: the publisher's session, or nothing when no broker is set.
  static RespostaApi GetEstado(ContextoServico& contexto, const std::optional<std::string>& estado);
  static RespostaApi CadastrarMqtt(ContextoServico& contexto, const std::string& corpo);
};

struct TServiceController {
  static RespostaApi GetService(ContextoServico& contexto);
  static RespostaApi CadastrarService(ContextoServico& contexto, const std::string& corpo);
};

// config.ini as the console sets it up: the description of its keys (built from the rows of
// base/configuracao), the values the file holds, and the save of any of them followed by the
// reload a configuration tool asks for after writing the file.
struct TConfiguracaoController {
  static RespostaApi GetDescricao();
  static RespostaApi GetConfiguracao(ContextoServico& contexto);
  static RespostaApi SalvarConfiguracao(ContextoServico& contexto, const std::string& corpo,
                                        const std::function<void()>& recarregar);
};

// The service's counters and the process's figures for a monitoring system (Prometheus).
struct TMetricasController {
  // `servidor`: the HTTP server whose answers per route are counted, when there is one.
  static RespostaApi GetMetricas(ContextoServico& contexto, const Global<ServidorHttp>& servidor);
};

// The routes of the API bound to these controllers and to `recarregar`, the application's reload
// of config.ini.
// `estadoMqtt` tells the MQTT session's state; none (or no publisher): "desligado".
TratadoresApi TratadoresDoServico(ContextoServico& contexto, const Global<TBalancaService>& balanca,
                                  const Global<ServidorHttp>& servidor,
                                  std::function<void()> recarregar,
                                  std::function<std::optional<std::string>()> estadoMqtt = {});

}  // namespace tarvex
