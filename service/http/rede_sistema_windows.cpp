#include <winsock2.h>
// After winsock2.h, which it builds on.
#include <mstcpip.h>

#include <algorithm>

#include "service/http/rede_sistema.h"
#include "service/http/servidor_http.h"

namespace tarvex {

// Asio's sockets on Windows complete through the I/O completion port and are not in the
// system's non-blocking mode, so a send of our own could block the worker: the loop sends it.
std::optional<std::size_t> EnviarJuntosSemEsperar(boost::asio::ip::tcp::socket::native_handle_type,
                                                  std::string_view, std::string_view) {
  return 0;
}

// The system tells nothing here that the streams rely on; a stuck write is still seen.
std::optional<EnvioAoPar> EnvioDoSocket(boost::asio::ip::tcp::socket::native_handle_type) {
  return std::nullopt;
}

void LigarKeepAlive(boost::asio::ip::tcp::socket::native_handle_type socket,
                    std::chrono::seconds ocioso) {
  const auto milissegundos =
      static_cast<ULONG>(std::max<std::chrono::seconds::rep>(ocioso.count(), 1) * 1000);
  tcp_keepalive valores{1, milissegundos, std::max<ULONG>(milissegundos / 3, 1000)};
  DWORD devolvidos = 0;
  ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &valores, sizeof(valores), nullptr, 0, &devolvidos,
             nullptr, nullptr);
}

bool ClienteSaiu(boost::asio::ip::tcp::socket::native_handle_type socket) {
  char byte = 0;
  const int n = ::recv(socket, &byte, 1, MSG_PEEK);
  return n == 0 || (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK);
}

// Sockets are handles, which a process may hold by the million.
std::uint64_t LimiteDeArquivosDoProcesso() {
  return 16u * 1024u * 1024u;
}

void ElevarLimiteDeArquivos() {}

}  // namespace tarvex
