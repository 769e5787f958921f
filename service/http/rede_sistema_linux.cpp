/*
 * Linux versions of the listener's socket and file helpers. They cover a two-part send that never
 * blocks, byte counts of acknowledged and still-queued data read from TCP_INFO and SIOCOUTQ,
 * keepalive timing, a peek that tells a closed peer from a quiet one, and the open-file limit,
 * read and raised to its hard cap. Each call stands alone on the descriptor it is given.
 */
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include "service/http/rede_sistema.h"
#include "service/http/servidor_http.h"

namespace tarvex {

std::optional<std::size_t> EnviarJuntosSemEsperar(
    boost::asio::ip::tcp::socket::native_handle_type socket, std::string_view a,
    std::string_view b) {
  // iovec's base pointer is not const, though sendmsg only reads it; both parts go out in one
  // system call.
  std::array<iovec, 2> partes{iovec{const_cast<char*>(a.data()), a.size()},
                              iovec{const_cast<char*>(b.data()), b.size()}};
  msghdr mensagem{};
  mensagem.msg_iov = partes.data();
  mensagem.msg_iovlen = partes.size();
  for (;;) {
    // MSG_DONTWAIT makes this one call non-blocking whatever the socket's mode; MSG_NOSIGNAL turns
    // a closed peer into EPIPE instead of SIGPIPE.
    const ssize_t n = ::sendmsg(socket, &mensagem, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A full send buffer is not a failure: 0 tells the caller the event loop writes everything.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return std::nullopt;
  }
}

namespace {

// The kernel's tcp_info as far as its count of acknowledged bytes (Linux 4.1 on). The C library's
// ends before it, and the kernel's own header cannot stand beside the C library's.
struct InfoTcp {
  tcp_info comum;
  std::uint64_t tcpi_pacing_rate;
  std::uint64_t tcpi_max_pacing_rate;
  std::uint64_t tcpi_bytes_acked;
};
// The build fails if the layout differs, so the acknowledged count is read where the kernel writes
// it.
static_assert(offsetof(InfoTcp, tcpi_bytes_acked) == 120, "the kernel's layout");

}  // namespace

std::optional<EnvioAoPar> EnvioDoSocket(boost::asio::ip::tcp::socket::native_handle_type socket) {
  InfoTcp info{};
  socklen_t tamanho = sizeof(info);
  int pendentes = 0;
  // An older kernel fills fewer bytes, leaving tamanho short; that gives nothing rather than a
  // zero count.
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &tamanho) != 0 || tamanho < sizeof(info) ||
      ::ioctl(socket, SIOCOUTQ, &pendentes) != 0)
    return std::nullopt;
  return EnvioAoPar{info.tcpi_bytes_acked, static_cast<std::uint64_t>(std::max(pendentes, 0))};
}

void LigarKeepAlive(boost::asio::ip::tcp::socket::native_handle_type socket,
                    std::chrono::seconds ocioso) {
  const int sim = 1;
  // For example, ocioso of 30s gives 30s idle, probes every 10s, and 3 probes, so a vanished peer
  // is dropped after about a minute. Zero or negative becomes 1s.
  const int segundos = static_cast<int>(std::max<std::chrono::seconds::rep>(ocioso.count(), 1));
  const int intervalo = std::max(segundos / 3, 1);
  const int sondas = 3;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &sim, sizeof(sim));
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &segundos, sizeof(segundos));
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof(intervalo));
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &sondas, sizeof(sondas));
}

bool ClienteSaiu(boost::asio::ip::tcp::socket::native_handle_type socket) {
  char byte = 0;
  const ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // 0 is an orderly close; EINTR and an empty queue mean the peer is still there.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::uint64_t LimiteDeArquivosDoProcesso() {
  rlimit arquivos{};
  return ::getrlimit(RLIMIT_NOFILE, &arquivos) == 0 ? arquivos.rlim_cur : 1024;
}

void ElevarLimiteDeArquivos() {
  rlimit limite{};
  // Only the soft limit moves, up to the hard one; at the cap or on failure nothing changes.
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limite);
}

}  // namespace tarvex
