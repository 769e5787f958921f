#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>

#include "service/http/rede_sistema.h"
#include "service/http/servidor_http.h"

namespace tarvex {

std::optional<std::size_t> EnviarJuntosSemEsperar(
    boost::asio::ip::tcp::socket::native_handle_type socket, std::string_view a,
    std::string_view b) {
  std::array<iovec, 2> partes{iovec{const_cast<char*>(a.data()), a.size()},
                              iovec{const_cast<char*>(b.data()), b.size()}};
  msghdr mensagem{};
  mensagem.msg_iov = partes.data();
  mensagem.msg_iovlen = partes.size();
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &mensagem, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return std::nullopt;
  }
}

std::uint64_t LimiteDeArquivosDoProcesso() {
  rlimit arquivos{};
  return ::getrlimit(RLIMIT_NOFILE, &arquivos) == 0 ? arquivos.rlim_cur : 1024;
}

void ElevarLimiteDeArquivos() {
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limite);
}

}  // namespace tarvex
