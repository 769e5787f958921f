#pragma once

#include <string>

#include "base/configuracao.h"
#include "service/api/rotas_api.h"
#include "service/http/servidor_http.h"

namespace tarvex {

// The process's HTTP server: its start, its stop and its moves to another port.

// The listen settings of [Service] for `porta`.
ConfiguracaoEscuta EscutaDe(const TConfigService& servico, int porta);
// Where to open the service from this machine: the address it listens on, or the loopback when
// it listens on every interface.
std::string EnderecoLocal(const ConfiguracaoEscuta& escuta);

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
