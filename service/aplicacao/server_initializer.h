#pragma once

#include "service/api/rotas_api.h"
#include "service/http/servidor_http.h"

namespace tarvex {

// The process's HTTP server: its start, its stop and its moves to another port.

// Creates ServidorHTTP when missing and, for a port above 0, registers the routes and listens.
void StartServer(int porta);
// Stops the listener of ServidorHTTP, when it exists and listens; the object stays.
void StopServer();
// Moves the listener to `porta`, with the configured address, token and TLS. A port of 0 or less
// leaves the service without a listener; a port that cannot be bound, an address not of this
// machine, or TLS files that cannot be used end the process.
void IniciarServidor(int porta);
// Whether the configured port, listen address, token or TLS files differ from those in force.
bool EscutaAlterada();
// Restarts the listener when EscutaAlterada.
void VerificarPortaServidor();

}  // namespace tarvex
