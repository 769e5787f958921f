/*
 * Refuses HTTPS on this build: with no certificate and no key the listen stays plain HTTP, and
 * naming either one throws ErroEscuta instead of listening without TLS.
 */
#include "service/http/servidor_http.h"
#include "service/http/tls_escuta.h"

namespace tarvex {

std::optional<ssl::context> ContextoTlsDaEscuta(const ConfiguracaoEscuta& configuracao) {
  if (configuracao.Certificado.empty() && configuracao.Chave.empty()) return std::nullopt;
  throw ErroEscuta(
      "Esta versão do ServiceTarvex para Windows não tem HTTPS (CertificadoTLS e ChaveTLS "
      "estão preenchidos). Deixe-os vazios e ponha um proxy reverso com HTTPS (IIS, nginx, "
      "Caddy) à frente da porta do serviço.");
}

}  // namespace tarvex
