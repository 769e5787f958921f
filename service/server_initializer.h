#pragma once

#include "service/servidor_http.h"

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
};

// The handlers that StartServer hands to InitializeAPIs; set them before StartServer runs.
void DefinirTratadoresApi(TratadoresApi tratadores);
TratadoresApi TratadoresApiDefinidos();

// Registers the middleware, the documentation, "/test" and the API's routes with their
// documentation, in that order.
void InitializeAPIs(ServidorHttp& servidor, const TratadoresApi& tratadores);

// Creates ServidorHTTP when missing and, for a port above 0, registers the routes and listens.
void StartServer(int porta);
// Stops the listener of ServidorHTTP, when it exists and listens; the object stays.
void StopServer();
// Moves the listener to `porta`. A port of 0 or less leaves the service without a listener; a
// port that cannot be bound ends the process.
void IniciarServidor(int porta);
// Moves the listener when the configured port differs from the one being served.
void VerificarPortaServidor();

}  // namespace tarvex
