#pragma once

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "service/api/rotas_api.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

// A POST body that is JSON but not an object: the handler gives up before its own error
// handling, and the server answers with its generic 500.
class CorpoNaoObjeto : public std::runtime_error {
 public:
  CorpoNaoObjeto() : std::runtime_error("O corpo da requisição não é um objeto JSON.") {}
};

struct TPesoController {
  // `desistencia`: the read gives up once it is asked, before the next attempt.
  static RespostaApi GetPeso(std::stop_token desistencia = {});
  // The reading with its facts, always 200: from the hub when a monitor read the scale within
  // its interval, otherwise one read of the scale.
  static RespostaApi GetLeitura();
};

struct TBalancaController {
  static RespostaApi GetBalanca();
  static RespostaApi CadastrarBalanca(const std::string& corpo);
};

// What a point of sale asks of the scale besides the weight: a price on its display, a command.
struct TOperadorBalancaController {
  static RespostaApi EnviarPrecoKg(const std::string& corpo);
  static RespostaApi EnviarComando(const std::string& corpo);
};

struct TWebhookController {
  static RespostaApi GetWebhook();
  static RespostaApi CadastrarWebhook(const std::string& corpo);
};

struct TMqttController {
  static RespostaApi GetMqtt();
  static RespostaApi CadastrarMqtt(const std::string& corpo);
};

struct TServiceController {
  static RespostaApi GetService();
  static RespostaApi CadastrarService(const std::string& corpo);
};

// The service's counters and the process's figures for a monitoring system (Prometheus).
struct TMetricasController {
  static RespostaApi GetMetricas();
};

// The routes of the API bound to these controllers and to `recarregar`, the application's reload
// of config.ini.
TratadoresApi TratadoresDoServico(std::function<void()> recarregar);

}  // namespace tarvex
