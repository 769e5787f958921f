#include "service/http/sessao_eventos.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "base/json_escrita.h"
#include "service/http/rede_sistema.h"

namespace tarvex {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Relogio = std::chrono::steady_clock;
using PedidoFluxo = http::request<http::string_body>;

void RotasFluxo::Registrar(std::string caminho, std::shared_ptr<CentralLeituras> central) {
  std::lock_guard trava(mutex_);
  for (auto& [existente, fonte] : rotas_) {
    if (existente == caminho) {
      fonte = std::move(central);
      return;
    }
  }
  rotas_.emplace_back(std::move(caminho), std::move(central));
}

std::shared_ptr<CentralLeituras> RotasFluxo::Procurar(const std::string& caminho) const {
  std::lock_guard trava(mutex_);
  for (const auto& [existente, fonte] : rotas_)
    if (existente == caminho) return fonte;
  return nullptr;
}

void SessoesFluxo::Adicionar(std::shared_ptr<CentralLeituras> central,
                             std::weak_ptr<Assinatura> assinatura) {
  std::lock_guard trava(mutex_);
  std::erase_if(sessoes_, [](const auto& par) { return par.second.expired(); });
  sessoes_.emplace_back(std::move(central), std::move(assinatura));
}

void SessoesFluxo::Encerrar() {
  std::lock_guard trava(mutex_);
  for (auto& [central, fraca] : sessoes_)
    if (auto assinatura = fraca.lock()) central->Cancelar(assinatura);
  sessoes_.clear();
}

RespostaHttp RespostaFluxoCheio() {
  RespostaHttp resposta;
  resposta.Responder(503,
                     ObjetoJson()
                         .Texto("erro",
                                "O limite de assinantes do fluxo de eventos foi atingido. Tente "
                                "novamente em alguns segundos.")
                         .Escrever(FormaJson::ApiEscapada),
                     "application/json");
  resposta.Cabecalhos.emplace_back("Retry-After", "5");
  return resposta;
}

namespace {

const char* const kTipoFluxo = "text/event-stream; charset=utf-8";

}  // namespace

RespostaHttp CabecalhoDoFluxo() {
  RespostaHttp resposta;
  resposta.TipoConteudo = kTipoFluxo;
  resposta.Cabecalhos = {{"Cache-Control", "no-cache"}, {"X-Accel-Buffering", "no"}};
  return resposta;
}

namespace {

constexpr std::size_t kBlocoDescarte = 512;
constexpr std::size_t kMaiorMensagem = 4096;

// What both transports share: the subscription, the wake-up posted to the connection's loop,
// the clock that closes a client that takes nothing and, on an event stream, sends the comment.
// Every step runs on the connection's loop.
template <class Sessao>
class BaseFluxo : public std::enable_shared_from_this<Sessao> {
 public:
  BaseFluxo(net::any_io_executor executor, ContextoFluxo contexto)
      : contexto_(std::move(contexto)), relogio_(executor), executor_(std::move(executor)) {}

  ~BaseFluxo() { contexto_.central->Cancelar(contexto_.assinatura); }

 protected:
  Sessao& Eu() { return static_cast<Sessao&>(*this); }

  // From now on every event the hub queues for this subscriber wakes the loop once.
  void Assinar() {
    LigarKeepAlive(Eu().Socket().native_handle(),
                   std::chrono::ceil<std::chrono::seconds>(contexto_.limites.parado));
    contexto_.sessoes->Adicionar(contexto_.central, contexto_.assinatura);
    std::weak_ptr<Sessao> fraca = this->weak_from_this();
    contexto_.assinatura->DefinirAviso([fraca, executor = executor_] {
      net::post(executor, [fraca] {
        if (auto sessao = fraca.lock()) sessao->Enviar();
      });
    });
    const auto agora = Relogio::now();
    ultimoAvanco_ = agora;
    proximoComentario_ = agora + contexto_.limites.comentario;
    Armar(std::min(proximoComentario_, agora + Verificacao()));
  }

  // How often the clock looks at what the client has taken.
  std::chrono::milliseconds Verificacao() const { return contexto_.limites.parado / 4; }

  void Armar(Relogio::time_point quando) {
    relogio_.expires_at(quando);
    relogio_.async_wait([self = this->shared_from_this()](beast::error_code erro) {
      if (!erro) self->Tique();
    });
  }

  void Tique() {
    if (fechado_) return;
    const auto agora = Relogio::now();
    if (Parado(agora)) {
      // What the client never took is dropped with the connection (a reset), not kept by the
      // system for minutes trying to reach a client that does not read.
      beast::error_code ignorado;
      Eu().Socket().set_option(net::socket_base::linger(true, 0), ignorado);
      return Eu().Fechar();
    }
    if (agora >= proximoComentario_) {
      proximoComentario_ = agora + contexto_.limites.comentario;
      Eu().Comentar();
    }
    auto proximo = std::min(proximoComentario_, agora + Verificacao());
    if (escrevendo_) proximo = std::min(proximo, inicioEscrita_ + contexto_.limites.parado);
    Armar(proximo);
  }

  // The client has taken nothing for the stuck-client time while something waited for it: a
  // write that has not ended or, where the system tells, bytes it has not acknowledged. The
  // system's buffers take a stream's small events for minutes before a write would wait, so a
  // client that reads nothing is found by what it acknowledges. Progress is dated at the tick
  // that sees it, never earlier, so a client is never closed before its time.
  bool Parado(Relogio::time_point agora) {
    if (escrevendo_ && agora - inicioEscrita_ >= contexto_.limites.parado) return true;
    const auto envio = EnvioDoSocket(Eu().Socket().native_handle());
    if (!envio) return false;
    if (envio->pendentes == 0 || envio->confirmados != confirmados_) {
      confirmados_ = envio->confirmados;
      ultimoAvanco_ = agora;
    }
    return agora - ultimoAvanco_ >= contexto_.limites.parado;
  }

  void ComecarEscrita() {
    escrevendo_ = true;
    inicioEscrita_ = Relogio::now();
    const auto limite = inicioEscrita_ + contexto_.limites.parado;
    if (relogio_.expiry() > limite) Armar(limite);
  }

  void Encerrar() {
    fechado_ = true;
    relogio_.cancel();
    contexto_.central->Cancelar(contexto_.assinatura);
  }

  ContextoFluxo contexto_;
  net::steady_timer relogio_;
  net::any_io_executor executor_;
  bool escrevendo_ = false;
  bool fechado_ = false;
  Relogio::time_point inicioEscrita_{};
  Relogio::time_point proximoComentario_{};
  Relogio::time_point ultimoAvanco_{};
  std::uint64_t confirmados_ = 0;
  beast::flat_buffer entrada_;
};

// Server-sent events: one long answer without a length, written an event at a time until the
// client goes. What the client sends meanwhile is read and dropped, so its close is seen at once.
template <class Fluxo>
class SessaoSse : public BaseFluxo<SessaoSse<Fluxo>> {
  using Base = BaseFluxo<SessaoSse<Fluxo>>;
  friend Base;

 public:
  SessaoSse(Fluxo fluxo, ContextoFluxo contexto)
      : Base(fluxo.get_executor(), std::move(contexto)), fluxo_(std::move(fluxo)) {}

  void Iniciar(unsigned versao) {
    saida_ = (versao == 10 ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.1 200 OK\r\n") + this->contexto_.cors +
             "Content-Type: " + kTipoFluxo +
             "\r\n"
             "Cache-Control: no-cache\r\n"
             "X-Accel-Buffering: no\r\n"
             "\r\n"
             // A browser that loses the stream tries again after 2 s.
             "retry: 2000\n\n";
    this->Assinar();
    Escrever();
    Descartar();
  }

  void Enviar() {
    if (this->escrevendo_ || this->fechado_) return;
    std::string texto;
    if (comentar_) texto = ": ping\n\n";
    comentar_ = false;
    for (const EventoPtr& evento : this->contexto_.assinatura->Retirar()) texto += evento->TextoSse;
    if (texto.empty()) return;
    saida_ = std::move(texto);
    Escrever();
  }

  void Fechar() {
    if (this->fechado_) return;
    this->Encerrar();
    beast::error_code ignorado;
    Socket().shutdown(tcp::socket::shutdown_both, ignorado);
    Socket().close(ignorado);
  }

  tcp::socket& Socket() { return beast::get_lowest_layer(fluxo_); }

 private:
  void Comentar() {
    comentar_ = true;
    Enviar();
  }

  void Escrever() {
    this->ComecarEscrita();
    net::async_write(fluxo_, net::buffer(saida_),
                     [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                       self->escrevendo_ = false;
                       if (erro) return self->Fechar();
                       std::string().swap(self->saida_);
                       self->Enviar();
                     });
  }

  void Descartar() {
    fluxo_.async_read_some(this->entrada_.prepare(kBlocoDescarte),
                           [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                             if (erro) return self->Fechar();
                             self->entrada_.clear();
                             self->Descartar();
                           });
  }

  Fluxo fluxo_;
  std::string saida_;
  bool comentar_ = false;
};

// A WebSocket: each event one text message. Beast answers pings and the close, and pings a quiet
// client itself; one that answers nothing for the stuck-client time is closed.
template <class Fluxo>
class SessaoWebSocket : public BaseFluxo<SessaoWebSocket<Fluxo>> {
  using Base = BaseFluxo<SessaoWebSocket<Fluxo>>;
  friend Base;

 public:
  SessaoWebSocket(Fluxo fluxo, ContextoFluxo contexto)
      : Base(fluxo.get_executor(), std::move(contexto)), ws_(std::move(fluxo)) {}

  void Iniciar(const PedidoFluxo& pedido) {
    websocket::stream_base::timeout prazos{};
    prazos.handshake_timeout = this->contexto_.limites.parado;
    prazos.idle_timeout = this->contexto_.limites.parado;
    prazos.keep_alive_pings = true;
    ws_.set_option(prazos);
    ws_.read_message_max(kMaiorMensagem);
    ws_.async_accept(pedido, [self = this->shared_from_this()](beast::error_code erro) {
      if (erro) return self->Fechar();
      self->aberto_ = true;
      self->Assinar();
      self->Ler();
    });
  }

  void Enviar() {
    if (!aberto_ || this->escrevendo_ || this->fechado_) return;
    for (EventoPtr& evento : this->contexto_.assinatura->Retirar())
      pendentes_.push_back(std::move(evento));
    if (pendentes_.empty()) return;
    this->ComecarEscrita();
    ws_.text(true);
    ws_.async_write(net::buffer(pendentes_.front()->TextoWebSocket),
                    [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                      self->escrevendo_ = false;
                      if (erro) return self->Fechar();
                      self->pendentes_.pop_front();
                      self->Enviar();
                    });
  }

  void Fechar() {
    if (this->fechado_) return;
    this->Encerrar();
    beast::error_code ignorado;
    Socket().shutdown(tcp::socket::shutdown_both, ignorado);
    Socket().close(ignorado);
  }

  tcp::socket& Socket() { return beast::get_lowest_layer(ws_); }

 private:
  // Beast's pings keep a WebSocket open.
  void Comentar() {}

  // Messages from the client are not commands: read and dropped. A close ends the read once
  // Beast has answered it.
  void Ler() {
    ws_.async_read(this->entrada_,
                   [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                     if (erro) return self->Fechar();
                     self->entrada_.clear();
                     self->Ler();
                   });
  }

  websocket::stream<Fluxo> ws_;
  std::deque<EventoPtr> pendentes_;
  bool aberto_ = false;
};

}  // namespace

template <class Fluxo>
void IniciarFluxo(Fluxo fluxo, PedidoFluxo pedido, ContextoFluxo contexto) {
  if (websocket::is_upgrade(pedido)) {
    auto sessao = std::make_shared<SessaoWebSocket<Fluxo>>(std::move(fluxo), std::move(contexto));
    sessao->Iniciar(pedido);
    return;
  }
  auto sessao = std::make_shared<SessaoSse<Fluxo>>(std::move(fluxo), std::move(contexto));
  sessao->Iniciar(pedido.version());
}

template void IniciarFluxo(tcp::socket, PedidoFluxo, ContextoFluxo);
template void IniciarFluxo(FluxoTls, PedidoFluxo, ContextoFluxo);

}  // namespace tarvex
