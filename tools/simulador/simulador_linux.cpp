// The simulator's line on Linux: a pseudo-terminal or a TCP port, its connections and standard
// input, all waited on by one ppoll() that also lets SIGTERM and SIGINT in.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tools/simulador/simulador.h"

namespace tarvex::simulacao {
namespace {

volatile sig_atomic_t sinalDeFim = 0;

void AoReceberSinal(int) {
  sinalDeFim = 1;
}

[[noreturn]] void FalhaDoSistema(const std::string& oQue) {
  throw std::runtime_error(oQue + ": " + std::strerror(errno));
}

}  // namespace

struct Simulador::Plataforma {
  int mestre = -1;
  int escravo = -1;
  std::string caminhoEscravo;
  int ouvinte = -1;
  int portaOuvida = 0;
  // The signal mask while waiting: SIGTERM and SIGINT are let in only there.
  sigset_t livre{};
  bool entradaAberta = true;

  void AbrirPseudoTerminal();
  void AbrirTcp(int porta);
};

void Simulador::ApagarPlataforma::operator()(Plataforma* plataforma) const {
  delete plataforma;
}

void Simulador::AbrirLinha() {
  plataforma_.reset(new Plataforma);
  if (opcoes_.pseudoTerminal) {
    plataforma_->AbrirPseudoTerminal();
    conexoes_[plataforma_->mestre];
  } else {
    plataforma_->AbrirTcp(opcoes_.portaTcp);
  }
}

Simulador::~Simulador() {
  for (const auto& [fd, _] : conexoes_) ::close(fd);
  if (plataforma_->escravo >= 0) ::close(plataforma_->escravo);
  if (plataforma_->ouvinte >= 0) ::close(plataforma_->ouvinte);
}

void Simulador::Plataforma::AbrirPseudoTerminal() {
  mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (mestre < 0 || ::grantpt(mestre) != 0 || ::unlockpt(mestre) != 0)
    FalhaDoSistema("pseudo-terminal");
  char nome[128];
  if (::ptsname_r(mestre, nome, sizeof nome) != 0) FalhaDoSistema("ptsname");
  caminhoEscravo = nome;
  // Holding the slave open keeps the master from reporting a hang-up while no client is there,
  // and a raw line keeps the frames byte for byte (no echo, no CR translation).
  escravo = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (escravo < 0) FalhaDoSistema(nome);
  termios modo{};
  ::tcgetattr(escravo, &modo);
  ::cfmakeraw(&modo);
  ::tcsetattr(escravo, TCSANOW, &modo);
}

void Simulador::Plataforma::AbrirTcp(int porta) {
  ouvinte = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (ouvinte < 0) FalhaDoSistema("socket");
  int sim = 1;
  ::setsockopt(ouvinte, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
  if (::bind(ouvinte, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(ouvinte, 8) != 0)
    FalhaDoSistema("porta TCP " + std::to_string(porta));
  socklen_t tamanho = sizeof endereco;
  ::getsockname(ouvinte, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  portaOuvida = ntohs(endereco.sin_port);
}

std::string Simulador::TextoDaPorta() const {
  if (opcoes_.pseudoTerminal) return plataforma_->caminhoEscravo;
  return "TCP:127.0.0.1:" + std::to_string(plataforma_->portaOuvida);
}

void Simulador::Aceitar() {
  int fd = ::accept4(plataforma_->ouvinte, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) conexoes_[fd];
}

void Simulador::LerConexao(int fd) {
  char bloco[4096];
  ssize_t n = ::read(fd, bloco, sizeof bloco);
  if (n > 0) {
    ReceberRequisicoes(fd, std::string(bloco, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    FecharConexao(fd, false);
  }
}

void Simulador::FecharConexao(int fd, bool derrubar) {
  std::erase_if(pendentes_, [fd](const Resposta& r) { return r.conexao == fd; });
  std::erase_if(pedacos_, [fd](const Pedaco& p) { return p.conexao == fd; });
  conexoes_.erase(fd);
  if (fd == plataforma_->mestre) {
    // The line hangs up for the client; a fresh pseudo-terminal takes its place.
    ::close(plataforma_->mestre);
    ::close(plataforma_->escravo);
    plataforma_->mestre = plataforma_->escravo = -1;
    plataforma_->AbrirPseudoTerminal();
    conexoes_[plataforma_->mestre];
    return;
  }
  if (derrubar) {
    linger semEspera{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &semEspera, sizeof semEspera);
  }
  ::close(fd);
}

void Simulador::EnviarPara(int fd, const std::string& bytes) {
  const bool socket = fd != plataforma_->mestre;
  ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                     : ::write(fd, bytes.data(), bytes.size());
  // A line that nobody reads fills up: its frames are dropped like a real scale's.
  if (n < 0 && socket && errno != EAGAIN && errno != EINTR) FecharConexao(fd, false);
}

bool Simulador::LerEntrada() {
  char bloco[1024];
  ssize_t n = ::read(0, bloco, sizeof bloco);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
  if (n > 0) entrada_.append(bloco, static_cast<std::size_t>(n));
  ExecutarLinhasDaEntrada();
  return true;
}

void Simulador::PrepararEspera() {
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction acao {};
  acao.sa_handler = AoReceberSinal;
  ::sigaction(SIGTERM, &acao, nullptr);
  ::sigaction(SIGINT, &acao, nullptr);
  // The signals are let in only while waiting, so none is lost between a check and the wait.
  sigset_t fim;
  sigemptyset(&fim);
  sigaddset(&fim, SIGTERM);
  sigaddset(&fim, SIGINT);
  sigset_t& livre = plataforma_->livre;
  ::sigprocmask(SIG_BLOCK, &fim, &livre);
  sigdelset(&livre, SIGTERM);
  sigdelset(&livre, SIGINT);
}

bool Simulador::Esperar(long long us) {
  if (sinalDeFim) return false;
  std::vector<pollfd> espera;
  if (plataforma_->entradaAberta) espera.push_back({0, POLLIN, 0});
  const int ouvinte = plataforma_->ouvinte;
  if (ouvinte >= 0) espera.push_back({ouvinte, POLLIN, 0});
  for (const auto& [fd, _] : conexoes_) espera.push_back({fd, POLLIN, 0});
  timespec limite{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L};
  int r = ::ppoll(espera.data(), espera.size(), us < 0 ? nullptr : &limite, &plataforma_->livre);
  if (r < 0 && errno != EINTR) FalhaDoSistema("poll");
  for (const auto& p : espera) {
    if (r <= 0 || p.revents == 0) continue;
    if (p.fd == 0) {
      plataforma_->entradaAberta = LerEntrada();
      // Standard input ending is the end of the simulator.
      if (!plataforma_->entradaAberta) encerrar_ = true;
    } else if (p.fd == ouvinte) {
      Aceitar();
    } else if (conexoes_.count(p.fd)) {
      LerConexao(p.fd);
    }
  }
  return true;
}

}  // namespace tarvex::simulacao
