/*
 * Opens a serial port for the Linux build and uses a warning string to report when the line is a
 * pseudo-terminal that kept other settings. AbrirCanalSerial locks the descriptor, wraps it in
 * CanalSerial and stores in aviso what Configurar returns. Configurar builds raw termios flags
 * from the configuration. When a pseudo-terminal rejects them with EINVAL, it retries with 8 data
 * bits and no parity, then reads the mode back and compares it with the requested one through
 * TextoDoModo.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "scale/device/canais.h"

namespace tarvex {
namespace {

struct Velocidade {
  int baud;
  speed_t constante;
};

// A baud value that is not listed here, for example 14400, is refused.
constexpr Velocidade kVelocidades[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

speed_t ConstanteDaVelocidade(const TTvxDevice& config) {
  for (const auto& v : kVelocidades)
    if (v.baud == config.Baud()) return v.constante;
  throw ErroDispositivo("Velocidade " + std::to_string(config.Baud()) +
                        " não suportada pela porta " + config.Porta());
}

tcflag_t BitsDeDados(int data) {
  switch (data) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t BitsDeParidade(TTvxSerialParity paridade) {
  switch (paridade) {
    case TTvxSerialParity::pOdd:
      return PARENB | PARODD;
    case TTvxSerialParity::pEven:
      return PARENB;
    case TTvxSerialParity::pMark:
      return PARENB | CMSPAR | PARODD;
    case TTvxSerialParity::pSpace:
      return PARENB | CMSPAR;
    case TTvxSerialParity::pNone:
      break;
  }
  return 0;
}

void LevantarLinha(int fd, int linha) {
  ::ioctl(fd, TIOCMBIS, &linha);
}

// UNIX 98 pseudo-terminal slaves (/dev/pts/N) have these majors.
bool PseudoTerminal(int fd) {
  // Only a character device can be a pseudo-terminal. If fstat fails, the port counts as a real
  // one, so it gets the stricter error handling.
  struct stat estado {};
  if (::fstat(fd, &estado) != 0 || !S_ISCHR(estado.st_mode)) return false;
  const unsigned maior = major(estado.st_rdev);
  return maior >= 136 && maior <= 143;
}

std::string TextoDoModo(const termios& modo) {
  const tcflag_t bits = modo.c_cflag & CSIZE;
  // Maps the CSIZE bits back to a count. Any other value reads as 8, which matches the default in
  // BitsDeDados.
  const int dados = bits == CS5 ? 5 : bits == CS6 ? 6 : bits == CS7 ? 7 : 8;
  // Decodes the flags as N, M, S, O or E. Under CMSPAR, PARODD set means mark and PARODD clear
  // means space, which mirrors BitsDeParidade.
  const char* paridade = !(modo.c_cflag & PARENB)  ? "N"
                         : (modo.c_cflag & CMSPAR) ? ((modo.c_cflag & PARODD) ? "M" : "S")
                         : (modo.c_cflag & PARODD) ? "O"
                                                   : "E";
  // Only data bits and parity are compared. For example, asking a pseudo-terminal for 7 bits with
  // even parity can yield DATA=8 PARITY=N against DATA=7 PARITY=E.
  return "DATA=" + std::to_string(dados) + " PARITY=" + paridade;
}

class CanalSerial : public CanalDescritor {
 public:
  using CanalDescritor::CanalDescritor;

  // Returns what a pseudo-terminal did not keep of the settings, empty when all were kept.
  std::string Configurar(const TTvxDevice& config) {
    termios modo{};
    if (::tcgetattr(Fd(), &modo) != 0) ErroSistema("Erro ao abrir a porta " + Porta(), errno);
    ::cfmakeraw(&modo);
    modo.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    modo.c_cflag |= CLOCAL | CREAD | BitsDeDados(config.Data()) | BitsDeParidade(config.Parity());
    if (config.Stop() != TTvxSerialStop::s1) modo.c_cflag |= CSTOPB;
    if (config.HardFlow()) modo.c_cflag |= CRTSCTS;
    modo.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (config.SoftFlow()) modo.c_iflag |= IXON | IXOFF;
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 0;
    speed_t velocidade = ConstanteDaVelocidade(config);
    ::cfsetispeed(&modo, velocidade);
    ::cfsetospeed(&modo, velocidade);
    // The device type is found before tcsetattr, so a rejection can be judged by it.
    const bool pty = PseudoTerminal(Fd());
    if (::tcsetattr(Fd(), TCSANOW, &modo) != 0) {
      // A pseudo-terminal stays at 8 bits without parity and, once it is, refuses to be asked
      // for anything else: there the line is opened with what it holds. A real port refusing
      // its settings is an error.
      const int erro = errno;
      // Any refusal by a real port throws, and so does any refusal other than EINVAL.
      if (!pty || erro != EINVAL) ErroSistema("Erro ao configurar a porta " + Porta(), erro);
      // The retry keeps speed, stop bits and flow control from modo and only replaces the data
      // size and parity.
      termios mantido = modo;
      mantido.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
      mantido.c_cflag |= CS8;
      if (::tcsetattr(Fd(), TCSANOW, &mantido) != 0)
        ErroSistema("Erro ao configurar a porta " + Porta(), errno);
    }
    // Lines that a pseudo-terminal does not have are not an error.
    if (config.HandShake() == TTvxHandShake::hsRTS_CTS) LevantarLinha(Fd(), TIOCM_RTS);
    if (config.HandShake() == TTvxHandShake::hsDTR_DSR) LevantarLinha(Fd(), TIOCM_DTR);
    termios efetivo{};
    // No warning is returned for a real port, when the mode cannot be read back, or when data bits
    // and parity match the request.
    if (!pty || ::tcgetattr(Fd(), &efetivo) != 0 || TextoDoModo(efetivo) == TextoDoModo(modo))
      return {};
    return "Porta " + Porta() + " é um pseudo-terminal: mantém " + TextoDoModo(efetivo) +
           " em vez de " + TextoDoModo(modo);
  }
};

}  // namespace

std::unique_ptr<CanalDispositivo> AbrirCanalSerial(const std::string& caminho,
                                                   const TTvxDevice& config, std::string& aviso) {
  auto canal =
      std::make_unique<CanalSerial>(AbrirDescritorTravado(caminho, config.Porta()), config.Porta());
  aviso = canal->Configurar(config);
  return canal;
}

}  // namespace tarvex
