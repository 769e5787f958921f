#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/http/roteador.h"
#include "service/http/tls_escuta.h"
#include "service/nucleo/central_leituras.h"

namespace tarvex {

// What a live stream may cost and how it keeps itself open.
struct LimitesFluxo {
  // A comment line goes out this often on an event stream, so proxies keep it open.
  std::chrono::milliseconds comentario{15000};
  // A client that has not taken what was written to it within this time is closed.
  std::chrono::milliseconds parado{30000};
};

// The paths whose GET is a live stream of a hub's events rather than one answer. Looked up by
// the server's threads while routes may still be registered.
class RotasFluxo {
 public:
  void Registrar(std::string caminho, std::shared_ptr<CentralLeituras> central);
  std::shared_ptr<CentralLeituras> Procurar(const std::string& caminho) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<CentralLeituras>>> rotas_;
};

// The streams of one listen. Ended with the listen, after its loops have stopped and before they
// are freed: from then on no hub hands a subscriber's loop anything.
class SessoesFluxo {
 public:
  SessoesFluxo() = default;
  ~SessoesFluxo() { Encerrar(); }
  SessoesFluxo(const SessoesFluxo&) = delete;
  SessoesFluxo& operator=(const SessoesFluxo&) = delete;

  void Adicionar(std::shared_ptr<CentralLeituras> central, std::weak_ptr<Assinatura> assinatura);
  void Encerrar();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<CentralLeituras>, std::weak_ptr<Assinatura>>> sessoes_;
};

// The answer to one subscriber too many: 503, and when to try again.
RespostaHttp RespostaFluxoCheio();
// What a HEAD of a stream route is answered: the event stream's own headers, and no event.
RespostaHttp CabecalhoDoFluxo();

struct ContextoFluxo {
  std::shared_ptr<CentralLeituras> central;
  std::shared_ptr<Assinatura> assinatura;
  SessoesFluxo* sessoes = nullptr;
  LimitesFluxo limites;
  // The CORS header lines every answer of the server carries.
  std::string cors;
  // The connection's place under the server's cap on open connections, given back as the
  // stream ends: a stream is an open connection like any other.
  std::shared_ptr<void> vaga;
};

// Takes over a connection whose GET named a stream route: a WebSocket when the request asks
// for the upgrade, else server-sent events. Runs on the connection's own loop from then on.
template <class Fluxo>
void IniciarFluxo(Fluxo fluxo, boost::beast::http::request<boost::beast::http::string_body> pedido,
                  ContextoFluxo contexto);

extern template void IniciarFluxo(boost::asio::ip::tcp::socket,
                                  boost::beast::http::request<boost::beast::http::string_body>,
                                  ContextoFluxo);
extern template void IniciarFluxo(FluxoTls,
                                  boost::beast::http::request<boost::beast::http::string_body>,
                                  ContextoFluxo);

}  // namespace tarvex
