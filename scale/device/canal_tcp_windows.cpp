/*
 * Connects to a TCP address for the Windows build and offers it as a device channel. AbrirCanalTCP
 * starts Winsock once, parses the port text, resolves the host within the connection limit, and
 * tries each address with a non-blocking connect until one succeeds. CanalTCP owns the socket.
 * Once a send or receive sees a failure or the peer's close, it stores the message in fechado_,
 * and every later call throws it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>

#include "scale/device/canais.h"
#include "scale/device/tarefa_no_prazo.h"

namespace tarvex {
namespace {

std::string TextoDoErro(int erro) {
  return "erro " + std::to_string(erro) + " do Winsock";
}

int MilissegundosParaPoll(std::chrono::milliseconds limite) {
  if (limite.count() <= 0) return 0;
  return limite.count() > INT_MAX ? INT_MAX : static_cast<int>(limite.count());
}

void IniciarWinsock() {
  static std::once_flag uma;
  // call_once makes concurrent first opens start Winsock a single time.
  std::call_once(uma, [] {
    WSADATA dados;
    ::WSAStartup(MAKEWORD(2, 2), &dados);
  });
}

// A socket to the scale's converter. Reads wait on WSAPoll up to their limit; a closed peer is
// an error, never a hang.
class CanalTCP : public CanalDispositivo {
 public:
  CanalTCP(SOCKET s, std::string porta) : socket_(s), porta_(std::move(porta)) {}
  ~CanalTCP() override { ::closesocket(socket_); }
  CanalTCP(const CanalTCP&) = delete;
  CanalTCP& operator=(const CanalTCP&) = delete;

  void Enviar(std::string_view bytes) override {
    VerificarFechamento();
    VerificarPeerAtivo();
    while (!bytes.empty()) {
      // send takes an int length, so at most INT_MAX bytes go per call and the loop sends the
      // rest.
      const int n = ::send(socket_, bytes.data(),
                           static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int erro = ::WSAGetLastError();
      // Only WSAEWOULDBLOCK is waited on, for up to 1000 ms. If the socket is still not writable,
      // or any other error occurs, the channel is closed and the send throws.
      if (erro == WSAEWOULDBLOCK) {
        WSAPOLLFD espera{socket_, POLLWRNORM, 0};
        if (::WSAPoll(&espera, 1, 1000) > 0) continue;
      }
      fechado_ = "Erro ao enviar dados para a porta: " + porta_ + ": " + TextoDoErro(erro);
      VerificarFechamento();
    }
  }

  std::string Receber(std::chrono::milliseconds limite) override {
    VerificarFechamento();
    WSAPOLLFD espera{socket_, POLLRDNORM, 0};
    // There is one poll only, and a limit of zero or less just checks for data already queued.
    const int r = ::WSAPoll(&espera, 1, MilissegundosParaPoll(limite));
    if (r == 0) return {};
    if (r < 0) {
      fechado_ = "Falha na leitura da porta " + porta_ + ": " + TextoDoErro(::WSAGetLastError());
      VerificarFechamento();
    }
    char bloco[4096];
    const int n = ::recv(socket_, bloco, sizeof bloco, 0);
    if (n > 0) return std::string(bloco, static_cast<std::size_t>(n));
    // A would-block after readiness returns nothing and leaves the channel open.
    if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) return {};
    fechado_ =
        n == 0 ? "Conexão encerrada na porta " + porta_
               : "Falha na leitura da porta " + porta_ + ": " + TextoDoErro(::WSAGetLastError());
    VerificarFechamento();
    return {};
  }

  int BytesDisponiveis() override {
    u_long n = 0;
    if (::ioctlsocket(socket_, FIONREAD, &n) != 0) return 0;
    return static_cast<int>(n);
  }

  // Only what is queued now: a peer that never stops sending must not keep the purge going.
  void Descartar() override {
    if (!fechado_.empty()) return;
    char bloco[4096];
    // At least one read is made even when FIONREAD reports 0, and reading stops once the bytes
    // counted at the start are consumed. For example, 6000 queued bytes take two reads of up to
    // 4096, and later arrivals are kept.
    for (long resta = std::max(BytesDisponiveis(), 1); resta > 0;) {
      const int n = ::recv(socket_, bloco, sizeof bloco, 0);
      // The peer closed, which marks the channel without throwing until the next call.
      if (n == 0) fechado_ = "Conexão encerrada na porta " + porta_;
      if (n <= 0) return;
      resta -= n;
    }
  }

 private:
  void VerificarFechamento() const {
    if (!fechado_.empty()) throw ErroDispositivo(fechado_);
  }

  // A peer that closed its side has gone away: the send must fail now, not after the time-out
  // of the read that follows it.
  void VerificarPeerAtivo() {
    WSAPOLLFD estado{socket_, POLLRDNORM, 0};
    if (::WSAPoll(&estado, 1, 0) <= 0) return;
    if (estado.revents & (POLLHUP | POLLERR)) {
      fechado_ = "Conexão encerrada na porta " + porta_;
    } else if (estado.revents & POLLRDNORM) {
      char byte;
      // The byte is peeked, not consumed, so it stays for Receber. A zero-length result is the
      // peer's close.
      if (::recv(socket_, &byte, 1, MSG_PEEK) == 0)
        fechado_ = "Conexão encerrada na porta " + porta_;
    }
    VerificarFechamento();
  }

  SOCKET socket_;
  std::string porta_;
  std::string fechado_;
};

// The connection's error code, 0 when it connected within the limit, WSAETIMEDOUT otherwise.
int Conectar(SOCKET s, const addrinfo& destino, std::chrono::milliseconds limite) {
  if (::connect(s, destino.ai_addr, static_cast<int>(destino.ai_addrlen)) == 0) return 0;
  const int erro = ::WSAGetLastError();
  if (erro != WSAEWOULDBLOCK) return erro;
  WSAPOLLFD espera{s, POLLWRNORM, 0};
  const int r = ::WSAPoll(&espera, 1, MilissegundosParaPoll(limite));
  if (r == 0) return WSAETIMEDOUT;
  int resultado = 0;
  int tamanho = sizeof resultado;
  ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&resultado), &tamanho);
  // A hang-up or error that leaves SO_ERROR at 0 is still reported as a refused connection, not as
  // success.
  if (resultado == 0 && (espera.revents & (POLLERR | POLLHUP))) return WSAECONNREFUSED;
  return resultado;
}

// Null means getaddrinfo, which is chosen inside the lookup task.
std::atomic<ResolucaoDeNomes> resolucaoDeNomes{nullptr};

struct Achados {
  int resultado = 0;
  addrinfo* destinos = nullptr;
};

void Descartar(Achados& achados) {
  if (achados.resultado == 0 && achados.destinos) ::freeaddrinfo(achados.destinos);
}

// The addresses of `host`, looked up for at most `limite`, like a connection that does not
// answer.
addrinfo* Resolver(const EnderecoTCP& endereco, const std::string& porta,
                   std::chrono::milliseconds limite) {
  addrinfo pedido{};
  pedido.ai_family = AF_UNSPEC;
  pedido.ai_socktype = SOCK_STREAM;
  // An empty result means the limit passed. Descartar frees an address list only when the lookup
  // succeeded.
  const auto achados = ExecutarNoPrazo<Achados>(
      [endereco, pedido, resolver = resolucaoDeNomes.load()] {
        Achados a;
        a.resultado =
            resolver ? resolver(endereco.host.c_str(), endereco.porta.c_str(), &pedido, &a.destinos)
                     : ::getaddrinfo(endereco.host.c_str(), endereco.porta.c_str(), &pedido,
                                     &a.destinos);
        return a;
      },
      Descartar, limite);
  if (!achados)
    throw ErroDispositivo("Erro ao abrir a porta " + porta + ": o nome " + endereco.host +
                          " não foi resolvido a tempo");
  if (achados->resultado != 0)
    throw ErroDispositivo("Erro ao abrir a porta " + porta + ": " +
                          TextoDoErro(achados->resultado));
  return achados->destinos;
}

}  // namespace

void DefinirResolucaoDeNomes(ResolucaoDeNomes resolucao) {
  resolucaoDeNomes = resolucao;
}

std::unique_ptr<CanalDispositivo> AbrirCanalTCP(const std::string& porta,
                                                std::chrono::milliseconds limiteConexao) {
  IniciarWinsock();
  EnderecoTCP endereco = LerEnderecoTCP(porta);
  addrinfo* destinos = Resolver(endereco, porta, limiteConexao);
  int erro = 0;
  for (addrinfo* d = destinos; d; d = d->ai_next) {
    // Each address gets its own socket, and the last failure code is the one reported if all of
    // them fail.
    SOCKET s = ::socket(d->ai_family, d->ai_socktype, d->ai_protocol);
    if (s == INVALID_SOCKET) {
      erro = ::WSAGetLastError();
      continue;
    }
    u_long naoBloqueante = 1;
    ::ioctlsocket(s, FIONBIO, &naoBloqueante);
    erro = Conectar(s, *d, limiteConexao);
    if (erro == 0) {
      ::freeaddrinfo(destinos);
      // TCP_NODELAY sends small requests at once instead of holding them back to merge with later
      // data.
      BOOL sim = TRUE;
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&sim), sizeof sim);
      return std::make_unique<CanalTCP>(s, porta);
    }
    ::closesocket(s);
  }
  ::freeaddrinfo(destinos);
  throw ErroDispositivo("Erro ao abrir a porta " + porta + ": " + TextoDoErro(erro));
}

}  // namespace tarvex
