#pragma once

#include "service/http/servidor_http.h"
#include "service/nucleo/central_leituras.h"

namespace tarvex {

// The handlers that the routes of the API run. A route whose handler is empty is not registered.
struct TratadoresApi {
  TratadorHttp ParamUpdate;
  TratadorHttp GetPeso;
  TratadorHttp GetBalanca;
  TratadorHttp GetWebhook;
  TratadorHttp GetService;
  TratadorHttp CadastrarBalanca;
  TratadorHttp CadastrarWebhook;
  TratadorHttp CadastrarService;
  TratadorHttp EnviarPrecoKg;
  TratadorHttp EnviarComando;
  TratadorHttp GetMqtt;
  TratadorHttp CadastrarMqtt;
  TratadorHttp GetMetricas;
  TratadorHttp GetLeitura;
  TratadorHttp GetDescricaoConfiguracao;
  TratadorHttp GetConfiguracao;
  TratadorHttp SalvarConfiguracao;
  TratadorHttp GetPesoDetalhado;
  TratadorHttp TestarWebhook;
  // Set by the application, which holds the MQTT publisher.
  TratadorHttp GetEstadoMqtt;
  // The hub the live stream follows; without one, neither the stream nor its pages are served.
  std::shared_ptr<CentralLeituras> Central;
};

// Registers the middleware, the documentation, "/test" and the API's routes with their
// documentation, in that order.
void InitializeAPIs(ServidorHttp& servidor, const TratadoresApi& tratadores);

}  // namespace tarvex
