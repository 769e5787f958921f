#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "service/saidas/webhook_service.h"

// The HTTP client under the webhook: the one part of it that differs between the systems.
namespace tarvex {

struct PedidoWebhook {
  std::string endereco;  // scheme://host:port/path?query, as the client sends it
  std::vector<std::string> cabecalhos;
  std::string corpo;
};

struct ResultadoTentativa {
  int status = 0;
  std::string corpo;
  std::string erro;  // not empty when no answer was obtained
};

// What an endpoint answers is only quoted in a log line: past this much it is dropped.
inline constexpr std::size_t kMaximoCorpoResposta = 64 * 1024;

// One POST of the request with a client of its own. The whole-exchange limit covers the name
// lookup, the connection, TLS and the answer; certificates come from the system's store unless
// a file of them is given. Never throws.
ResultadoTentativa TentarPedidoWebhook(const PedidoWebhook& pedido,
                                       const OpcoesClienteWebhook& opcoes);

}  // namespace tarvex
