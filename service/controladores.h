#pragma once

#include <stdexcept>
#include <stop_token>
#include <string>

#include "service/rotas_api.h"

namespace tarvex {

// What a resource handler answers; the server copies it onto the HTTP response.
struct RespostaApi {
  int status = 200;
  std::string tipo = "application/json";
  std::string corpo;
};

// A POST body that is JSON but not an object: the handler gives up before its own error
// handling, and the server answers with its generic 500.
class CorpoNaoObjeto : public std::runtime_error {
 public:
  CorpoNaoObjeto() : std::runtime_error("O corpo da requisição não é um objeto JSON.") {}
};

struct TPesoController {
  // `desistencia`: the read gives up once it is asked, before the next attempt.
  static RespostaApi GetPeso(std::stop_token desistencia = {});
};

// The answer of GET "/api/v1/peso" for a reading: 200 with the weight, 500 with a code.
RespostaApi RespostaDoPeso(double peso);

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

// The routes of the API bound to these controllers and to the parameter reload.
TratadoresApi TratadoresDoServico();

}  // namespace tarvex
