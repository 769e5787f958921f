/*
 * Implements the POSIX descriptor channel that serial, character and socket channels build on.
 * Enviar calls Escrever until every byte is out, polling for writability when a write makes no
 * progress; Receber polls up to a deadline and then reads one block. A hang-up or read failure is
 * recorded through MarcarFechado, after which VerificarFechamento makes every later send and
 * receive throw that message. AbrirDescritorTravado opens the device without blocking and takes an
 * exclusive lock before any channel owns the descriptor.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "scale/device/canais.h"

namespace tarvex {
namespace {

// Ten attempts in a row without progress end a send. The tenth throws before waiting, so at most
// nine waits of up to 100 ms each pass, about 0.9 s.
constexpr int kTentativasSemEnvio = 10;
constexpr int kEsperaPorEscritaMs = 100;

// A limit of zero or less becomes 0, so poll returns at once. A limit above INT_MAX is capped, so
// a huge value never wraps to a negative, endless wait.
int MilissegundosParaPoll(std::chrono::milliseconds limite) {
  if (limite.count() <= 0) return 0;
  return limite.count() > INT_MAX ? INT_MAX : static_cast<int>(limite.count());
}

}  // namespace

CanalDescritor::CanalDescritor(int fd, std::string porta) : fd_(fd), porta_(std::move(porta)) {}

CanalDescritor::~CanalDescritor() {
  ::close(fd_);
}

void CanalDescritor::ErroSistema(const std::string& contexto, int erro) const {
  throw ErroDispositivo(contexto + ": " + std::strerror(erro));
}

void CanalDescritor::VerificarFechamento() const {
  if (!fechado_.empty()) throw ErroDispositivo(fechado_);
}

std::size_t CanalDescritor::Escrever(std::string_view bytes) {
  ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n >= 0) return static_cast<std::size_t>(n);
  // EAGAIN and EINTR count as zero bytes written, so Enviar waits and retries instead of failing.
  if (errno == EAGAIN || errno == EINTR) return 0;
  ErroSistema("Erro ao enviar dados para a porta: " + porta_, errno);
}

void CanalDescritor::Enviar(std::string_view bytes) {
  VerificarFechamento();
  int semEnvio = 0;
  while (!bytes.empty()) {
    std::size_t enviados = Escrever(bytes);
    if (enviados > 0) {
      semEnvio = 0;
      bytes.remove_prefix(enviados);
      continue;
    }
    if (++semEnvio >= kTentativasSemEnvio)
      throw ErroDispositivo("Erro ao enviar dados para a porta: " + porta_);
    pollfd espera{fd_, POLLOUT, 0};
    ::poll(&espera, 1, kEsperaPorEscritaMs);
  }
}

std::string CanalDescritor::Receber(std::chrono::milliseconds limite) {
  VerificarFechamento();
  // The deadline is fixed once, so a poll interrupted by a signal resumes with only the time that
  // remains.
  auto prazo = std::chrono::steady_clock::now() + limite;
  pollfd espera{fd_, POLLIN, 0};
  for (;;) {
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    int r = ::poll(&espera, 1, MilissegundosParaPoll(resta));
    if (r > 0) break;
    if (r == 0) return {};
    if (errno != EINTR) ErroSistema("Falha na leitura da porta " + porta_, errno);
  }
  char bloco[4096];
  ssize_t n = ::read(fd_, bloco, sizeof bloco);
  if (n > 0) return std::string(bloco, static_cast<std::size_t>(n));
  // A would-block after poll reported readiness returns nothing and leaves the channel open,
  // unless poll also saw a hang-up or an error.
  if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(espera.revents & (POLLHUP | POLLERR)))
    return {};
  if (n < 0 && errno != EAGAIN && errno != EINTR) {
    MarcarFechado("Falha na leitura da porta " + porta_ + ": " + std::strerror(errno));
  } else {
    // A read of 0 bytes, or a would-block with POLLHUP or POLLERR, means the stream ended. Both
    // cases close the channel for good.
    MarcarFechado("Conexão encerrada na porta " + porta_);
  }
  VerificarFechamento();
  return {};
}

int CanalDescritor::BytesDisponiveis() {
  int n = 0;
  // A failing ioctl reports 0 bytes rather than an error.
  if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

void CanalDescritor::DescartarFila() {
  ::tcflush(fd_, TCIOFLUSH);
}

void CanalDescritor::Descartar() {
  if (fechado_.empty()) DescartarFila();
}

int AbrirDescritorTravado(const std::string& caminho, const std::string& porta) {
  if (caminho.empty()) throw ErroDispositivo("Porta " + porta + " não encontrada");
  // O_NONBLOCK keeps this open and every later read or write from blocking. O_NOCTTY keeps a
  // terminal from becoming the controlling terminal.
  int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int erro = errno;
    if (erro == ENOENT || erro == ENXIO || erro == ENODEV)
      throw ErroDispositivo("Porta " + porta + " não encontrada");
    throw ErroDispositivo("Erro ao abrir a porta " + porta + ": " + std::strerror(erro));
  }
  // Two programs talking to one scale would garble each other's exchanges.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw ErroDispositivo("Porta " + porta + " em uso por outro programa");
  }
  return fd;
}

std::unique_ptr<CanalDispositivo> AbrirCanalCaractere(const std::string& caminho,
                                                      const std::string& porta) {
  return std::make_unique<CanalDescritor>(AbrirDescritorTravado(caminho, porta), porta);
}

}  // namespace tarvex
