#pragma once

#include "service/rotas_api.h"
#include "service/servidor_http.h"

namespace tarvex {

// The process's HTTP server: its start, its stop and its moves to another port.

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
