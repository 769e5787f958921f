#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tarvex::teste {

// One raw client of the stream: it sends its request and reads only when asked to.
class ClienteSse {
 public:
  explicit ClienteSse(int porta, const std::string& alvo = "/api/v1/peso/eventos",
                      const std::string& cabecalhos = {}, int bufferRecepcao = 0) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // A reader that never reads: the smallest window, so the server's writes stop soon.
    if (bufferRecepcao > 0)
      ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferRecepcao, sizeof(bufferRecepcao));
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    conectado_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) == 0;
    const std::string pedido = "GET " + alvo + " HTTP/1.1\r\nHost: x\r\n" + cabecalhos + "\r\n";
    ::send(socket_, pedido.data(), pedido.size(), MSG_NOSIGNAL);
    timeval limite{0, 100 * 1000};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
  }
  ~ClienteSse() { ::close(socket_); }
  ClienteSse(const ClienteSse&) = delete;
  ClienteSse& operator=(const ClienteSse&) = delete;

  // Reads until what arrived contains `parte`; false when it has not within `limite` or the
  // server closed first.
  bool AguardarTexto(const std::string& parte,
                     std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (recebido_.find(parte, inicioBusca_) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= fim || !LerUmaVez()) return false;
    }
    return true;
  }

  // Reads whatever comes until the server closes; true when it did within `limite`.
  bool AguardarFechamento(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim)
      if (!LerUmaVez()) return true;
    return false;
  }

  // Later searches look only at what arrives from now on.
  void Esquecer() { inicioBusca_ = recebido_.size(); }
  const std::string& Recebido() const { return recebido_; }
  // The client's own port, by which the server's end of the connection is found.
  int PortaLocal() const {
    sockaddr_in endereco{};
    socklen_t tamanho = sizeof(endereco);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    return ntohs(endereco.sin_port);
  }
  bool Conectado() const { return conectado_; }

 private:
  // False once the server closed.
  bool LerUmaVez() {
    char bloco[8192];
    const ssize_t lidos = ::recv(socket_, bloco, sizeof(bloco), 0);
    if (lidos > 0) recebido_.append(bloco, static_cast<std::size_t>(lidos));
    if (lidos == 0) return false;
    return lidos > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }

  int socket_ = -1;
  bool conectado_ = false;
  std::string recebido_;
  std::size_t inicioBusca_ = 0;
};

}  // namespace tarvex::teste
