#include "service/http/rede_sistema.h"
#include "service/http/servidor_http.h"

namespace tarvex {

// Asio's sockets on Windows complete through the I/O completion port and are not in the
// system's non-blocking mode, so a send of our own could block the worker: the loop sends it.
std::optional<std::size_t> EnviarJuntosSemEsperar(boost::asio::ip::tcp::socket::native_handle_type,
                                                  std::string_view, std::string_view) {
  return 0;
}

// Sockets are handles, which a process may hold by the million.
std::uint64_t LimiteDeArquivosDoProcesso() {
  return 16u * 1024u * 1024u;
}

void ElevarLimiteDeArquivos() {}

}  // namespace tarvex
