#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "service/aplicacao/server_initializer.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex::teste {

// The service log of the day in `pasta`, or "" while there is none.
inline std::string LogDoServico(const PastaTemporaria& pasta) {
  std::error_code erro;
  for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
    if (e.path().filename().string().ends_with("_Servico.log")) return LerArquivo(e.path());
  return "";
}

// A port that nothing listens on right now: the kernel picks it, and it is let go at once.
inline int PortaLivre() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t tamanho = sizeof(endereco);
  if (::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    ::close(s);
    throw std::runtime_error("sem porta livre");
  }
  ::close(s);
  return ntohs(endereco.sin_port);
}

// A socket that holds a port the way another program would: bound and listening. Like a server,
// it takes a port that a closed connection of the test run still keeps in TIME_WAIT; the programs
// the test starts do not inherit it, so the port is free again once it goes.
class PortaOcupada {
 public:
  explicit PortaOcupada(int porta) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int sim = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0 ||
        ::listen(socket_, 4) != 0) {
      ::close(socket_);
      throw std::runtime_error("não consegui ocupar a porta");
    }
  }
  ~PortaOcupada() { ::close(socket_); }
  PortaOcupada(const PortaOcupada&) = delete;
  PortaOcupada& operator=(const PortaOcupada&) = delete;

  // The next connection made to the port, or -1 when none comes within `limite`.
  int Aceitar(std::chrono::milliseconds limite) {
    pollfd espera{socket_, POLLIN, 0};
    if (::poll(&espera, 1, static_cast<int>(limite.count())) != 1) return -1;
    return ::accept(socket_, nullptr, nullptr);
  }

 private:
  int socket_;
};

inline int Conectar(int porta) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_port = htons(static_cast<uint16_t>(porta));
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline bool AceitaConexao(int porta) {
  int s = Conectar(porta);
  if (s < 0) return false;
  ::close(s);
  return true;
}

// What comes back on `s` until the server closes the connection or `espera` passes without a
// byte; the socket is closed then.
inline std::string LerAteFechar(int s, std::chrono::milliseconds espera) {
  timeval limite{static_cast<time_t>(espera.count() / 1000),
                 static_cast<suseconds_t>((espera.count() % 1000) * 1000)};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
  std::string resposta;
  char bloco[4096];
  for (ssize_t lidos; (lidos = ::recv(s, bloco, sizeof(bloco), 0)) > 0;) {
    resposta.append(bloco, static_cast<std::size_t>(lidos));
  }
  ::close(s);
  return resposta;
}

// Sends `pedido` as raw bytes and returns what comes back until the server closes the
// connection or `espera` passes without a byte.
inline std::string TrocarBruto(int porta, const std::string& pedido,
                               std::chrono::milliseconds espera = std::chrono::seconds(3)) {
  int s = Conectar(porta);
  if (s < 0) return {};
  ::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL);
  return LerAteFechar(s, espera);
}

// A ServidorHttp listening on a free port of its own for one test.
class ServidorDeTeste {
 public:
  ServidorDeTeste() = default;
  ~ServidorDeTeste() { servidor.Parar(); }

  void Escutar() {
    porta = PortaLivre();
    servidor.Escutar(porta);
  }

  ServidorHttp servidor{ServidorHttp::PastaSwaggerUiPadrao(), {}, &teste::ContextoDoTeste()};
  int porta = 0;
};

}  // namespace tarvex::teste
