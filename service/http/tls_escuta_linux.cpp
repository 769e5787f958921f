/*
 * Builds the server's TLS context for a listen from its certificate and key files, or gives
 * nothing when the settings do not ask for TLS. ContextoTlsDaEscuta is the entry point.
 * ContextoTls first checks that both files open, then sets the protocol options, loads the chain
 * and the key, and checks that they match. The first failure throws ErroEscuta with a message
 * naming the file.
 */
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "service/http/servidor_http.h"
#include "service/http/tls_escuta.h"

namespace tarvex {
namespace {

// Only checks that the file opens, so the error carries the system's reason; its contents are
// checked later, when the context loads it.
void ExigirLegivel(const std::string& caminho, const char* oQue) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo)
    throw ErroEscuta(std::string("Não foi possível ler ") + oQue + " '" + caminho +
                     "': " + std::strerror(errno) + ".");
}

// The server's side of TLS: 1.2 or later, the certificate chain and its key checked against each
// other before anything listens.
ssl::context ContextoTls(const ConfiguracaoEscuta& configuracao) {
  ExigirLegivel(configuracao.Certificado, "o certificado TLS");
  ExigirLegivel(configuracao.Chave, "a chave TLS");
  ssl::context contexto(ssl::context::tls_server);
  // The no_* options and the minimum protocol version both keep anything older than TLS 1.2 out.
  contexto.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
  ::SSL_CTX_set_min_proto_version(contexto.native_handle(), TLS1_2_VERSION);
  // A key protected by a passphrase would otherwise ask for it on a terminal nobody watches.
  contexto.set_password_callback(
      [](std::size_t, ssl::context::password_purpose) { return std::string(); });
  boost::system::error_code erro;
  contexto.use_certificate_chain_file(configuracao.Certificado, erro);
  if (erro)
    throw ErroEscuta("O certificado TLS '" + configuracao.Certificado +
                     "' não pôde ser carregado: " + erro.message() + ".");
  contexto.use_private_key_file(configuracao.Chave, ssl::context::pem, erro);
  // A key that loads but does not belong to the chain's certificate fails here too, with no error
  // text appended because erro is clear.
  if (erro || ::SSL_CTX_check_private_key(contexto.native_handle()) != 1)
    throw ErroEscuta("A chave TLS '" + configuracao.Chave +
                     "' não pôde ser carregada ou não corresponde ao certificado" +
                     (erro ? ": " + erro.message() : std::string()) + ".");
  return contexto;
}

}  // namespace

std::optional<ssl::context> ContextoTlsDaEscuta(const ConfiguracaoEscuta& configuracao) {
  if (!configuracao.Tls()) return std::nullopt;
  return ContextoTls(configuracao);
}

}  // namespace tarvex
