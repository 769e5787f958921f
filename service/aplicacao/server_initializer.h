#pragma once

#include <string>

#include "base/configuracao.h"
#include "service/http/servidor_http.h"

namespace tarvex {

// The service's HTTP server: its start, its stop and its moves to another port are
// ServicoTarvex's (servico_tarvex.h); these are the texts of its settings.

// The listen settings of [Service] for `porta`.
ConfiguracaoEscuta EscutaDe(const TConfigService& servico, int porta);
// Where to open the service from this machine: the address it listens on, or the loopback when
// it listens on every interface.
std::string EnderecoLocal(const ConfiguracaoEscuta& escuta);

}  // namespace tarvex
