#include "service/http/servidor_http.h"

#include <algorithm>
#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/conversoes.h"
#include "base/executavel.h"
#include "base/json_escrita.h"
#include "service/http/acesso_api.h"
#include "service/http/documentacao_api.h"
#include "service/http/origens_cors.h"
#include "service/http/rede_sistema.h"
#include "service/http/tls_escuta.h"
#include "service/http/trabalhadores.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/textos.h"

namespace tarvex {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Relogio = std::chrono::steady_clock;

namespace {

const char* const kPastaDocumentacao = "/swagger/doc/";
const char* const kCaminhoDocumento = "/swagger/doc/json";

struct ArquivoSwaggerUi {
  const char* Nome;
  const char* Tipo;
};

const ArquivoSwaggerUi kArquivosSwaggerUi[] = {
    {"swagger-ui.css", "text/css"},
    {"swagger-ui-bundle.js", "application/javascript"},
    {"swagger-ui-standalone-preset.js", "application/javascript"},
    {"favicon-32x32.png", "image/png"},
    {"favicon-16x16.png", "image/png"},
};

// Room for the headers and what a client sends ahead of them. A chunk-size line or anything
// else that never ends fills it and ends the request, so no client makes it grow further.
constexpr std::size_t kLimiteBuffer = 64 * 1024;
constexpr std::size_t kBlocoLeitura = 1024;
// After the system refuses a connection (no file left), accepting waits this long.
constexpr std::chrono::milliseconds kPausaAposFalhaDeAceite{50};

std::string Texto(beast::string_view texto) {
  return {texto.data(), texto.size()};
}

// The path of the target as the client wrote it, percent escapes and all.
std::string_view CaminhoBruto(beast::string_view alvo) {
  return {alvo.data(), std::min(alvo.size(), alvo.find('?'))};
}

bool BarrasRepetidas(std::string_view caminho) {
  return caminho.find("//") != std::string_view::npos;
}

std::string RecolherBarras(std::string_view caminho) {
  std::string recolhido;
  for (char letra : caminho) {
    if (letra != '/' || recolhido.empty() || recolhido.back() != '/') recolhido += letra;
  }
  return recolhido;
}

// The log names the viewer as "http://host:port//swagger/doc/html"; such paths are sent to their
// single-slash form, so the link works while routes stay exact. Built from the path as it came,
// still encoded: a decoded byte would be written into the header as it is.
RespostaHttp Redirecionar(std::string_view caminho) {
  RespostaHttp resposta = RespostaTexto(308, "Permanent Redirect");
  resposta.Cabecalhos.emplace_back("Location", RecolherBarras(caminho));
  return resposta;
}

std::string DecodificarPorcento(std::string_view bruto) {
  std::string texto;
  texto.reserve(bruto.size());
  for (std::size_t i = 0; i < bruto.size(); ++i) {
    if (bruto[i] == '%' && i + 2 < bruto.size() && ValorHexa(bruto[i + 1]) >= 0 &&
        ValorHexa(bruto[i + 2]) >= 0) {
      texto += static_cast<char>(ValorHexa(bruto[i + 1]) * 16 + ValorHexa(bruto[i + 2]));
      i += 2;
    } else {
      texto += bruto[i];
    }
  }
  return texto;
}

// The path of the request target: the query left out and every "%XX" decoded, so a client that
// encodes a letter still reaches the route.
std::string CaminhoDoAlvo(beast::string_view alvo) {
  return DecodificarPorcento(CaminhoBruto(alvo));
}

// A control byte in a target, as it came or once decoded, names no resource: it could only end
// up in a header or a log line that it would break.
bool AlvoComControle(beast::string_view alvo) {
  const std::string decodificado = DecodificarPorcento(std::string_view(alvo.data(), alvo.size()));
  return std::any_of(decodificado.begin(), decodificado.end(), [](char letra) {
    const auto byte = static_cast<unsigned char>(letra);
    return byte < 0x20 || byte == 0x7f;
  });
}

// A browser's EventSource and WebSocket cannot set headers: on the stream routes the token may
// come as the query parameter "access_token". The Authorization value it stands for.
std::optional<std::string> AutorizacaoDaConsulta(beast::string_view alvo) {
  const std::size_t inicio = alvo.find('?');
  if (inicio == beast::string_view::npos) return std::nullopt;
  std::string_view consulta(alvo.data() + inicio + 1, alvo.size() - inicio - 1);
  consulta = consulta.substr(0, consulta.find('#'));
  constexpr std::string_view kNome = "access_token=";
  while (!consulta.empty()) {
    const std::string_view par = consulta.substr(0, consulta.find('&'));
    if (par.starts_with(kNome)) return "Bearer " + DecodificarPorcento(par.substr(kNome.size()));
    consulta.remove_prefix(std::min(consulta.size(), par.size() + 1));
  }
  return std::nullopt;
}

using Pedido = http::request<http::string_body>;

// A length that is not one plain decimal number leaves the end of the body unknown: what
// follows could only be guessed, and a guess would let a request hidden in the body run.
bool TamanhoInvalido(const Pedido& pedido) {
  const std::size_t quantos = pedido.count(http::field::content_length);
  if (quantos == 0) return false;
  const std::string valor = Texto(pedido[http::field::content_length]);
  return quantos > 1 || valor.empty() || valor.find_first_not_of("0123456789") != std::string::npos;
}

// Only "chunked" tells where a request body ends; any other coding is refused rather than
// guessed at.
bool TransferenciaInvalida(const Pedido& pedido) {
  const std::size_t quantas = pedido.count(http::field::transfer_encoding);
  return quantas > 1 ||
         (quantas == 1 && !beast::iequals(pedido[http::field::transfer_encoding], "chunked"));
}

std::uint64_t TamanhoAnunciado(const Pedido& pedido) {
  const auto valor = pedido[http::field::content_length];
  if (valor.empty() || valor.size() > 19) return valor.empty() ? 0 : UINT64_MAX;
  return std::stoull(Texto(valor));
}

bool AnunciaCorpo(const Pedido& pedido) {
  return pedido.count(http::field::transfer_encoding) > 0 || TamanhoAnunciado(pedido) > 0;
}

bool ErroDeFormato(const beast::error_code& erro) {
  return erro.category() == http::make_error_code(http::error::bad_target).category() &&
         erro != http::error::end_of_stream && erro != http::error::partial_message;
}

std::string LerArquivoInteiro(const std::filesystem::path& caminho, bool& achou) {
  std::ifstream arquivo(caminho, std::ios::binary);
  achou = static_cast<bool>(arquivo);
  return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

void ServirArquivo(const std::filesystem::path& caminho, const char* tipo, RespostaHttp& resposta) {
  bool achou = false;
  std::string conteudo = LerArquivoInteiro(caminho, achou);
  if (!achou) {
    resposta = RespostaTexto(404, "Not Found");
    return;
  }
  resposta.Responder(200, std::move(conteudo), tipo);
}

}  // namespace

ErroPortaEmUso::ErroPortaEmUso(int porta)
    : std::runtime_error("A porta " + std::to_string(porta) + " já está em uso."), porta_(porta) {}

namespace {

// What the sweep of a loop asks of each of its connections, plain or TLS.
class ConexaoBase {
 public:
  virtual ~ConexaoBase() = default;
  // Closes the connection once its deadline has passed; its pending step ends with an error.
  virtual void VerificarPrazo(Relogio::time_point agora) = 0;
};

// One event loop and its thread. Its connections live on it alone, so nothing they hold needs a
// lock; their deadlines are checked by one sweep, instead of a timer armed at every step.
struct Laco {
  net::io_context contexto{1};
  net::steady_timer varredura{contexto};
  std::vector<std::weak_ptr<ConexaoBase>> conexoes;
  bool varrendo = false;
  std::thread fio;
};

}  // namespace

// One listen: the event loops, the listening socket and the workers.
struct ServidorHttp::Escuta {
  Escuta(const Roteador& r, const RotasFluxo& f, const LimitesConexao& l, int quantosLacos,
         PoliticaCors c, std::size_t maximo)
      : cors(std::move(c)),
        maxConexoes(maximo),
        rotas(r),
        fluxos(f),
        limites(l),
        trabalhadores({.maximo = l.trabalhadores}) {
    for (int i = 0; i < quantosLacos; ++i) lacos.push_back(std::make_unique<Laco>());
  }

  // A request handed to a worker counts until its answer is written or its connection is gone,
  // so a stop lets the answers of the requests in progress go out first. Its handler is told to
  // give up when its client goes or the server stops.
  class Andamento {
   public:
    explicit Andamento(Escuta& escuta) : escuta_(escuta) {
      std::lock_guard trava(escuta_.mutexAndamento);
      escuta_.andamentos.push_back(this);
      if (escuta_.desistindo) desistencia_.request_stop();
    }
    ~Andamento() {
      std::lock_guard trava(escuta_.mutexAndamento);
      std::erase(escuta_.andamentos, this);
      if (escuta_.andamentos.empty()) escuta_.semAndamento.notify_all();
    }
    Andamento(const Andamento&) = delete;
    Andamento& operator=(const Andamento&) = delete;

    std::stop_source Desistencia() const { return desistencia_; }

   private:
    Escuta& escuta_;
    std::stop_source desistencia_;
  };

  // A stop: the requests in progress are told to give up, so a read waiting on a silent scale
  // answers at its next step instead of after all its attempts.
  void Desistir() {
    std::lock_guard trava(mutexAndamento);
    desistindo = true;
    for (Andamento* andamento : andamentos) andamento->Desistencia().request_stop();
  }

  void AguardarAndamento() {
    std::unique_lock trava(mutexAndamento);
    semAndamento.wait(trava, [this] { return andamentos.empty(); });
  }

  Laco& Proximo() { return *lacos[proximo++ % lacos.size()]; }

  // Before the loops: answers still queued in them at their end let go of their count as they go.
  std::mutex mutexAndamento;
  std::condition_variable semAndamento;
  std::vector<Andamento*> andamentos;
  bool desistindo = false;
  // Before the loops, whose connections use them until the loops are gone. The context is set
  // for an HTTPS listen, the access control when a token is asked for.
  std::optional<ssl::context> tls;
  std::optional<ControleAcesso> acesso;
  // The service whose log hears of the cap; none, nothing is said.
  ContextoServico* contexto = nullptr;
  const PoliticaCors cors;
  // Counted down by each connection and stream as it goes, so also before the loops. The rest is
  // the accepting loop's alone.
  std::atomic<std::size_t> abertas{0};
  const std::size_t maxConexoes;
  Relogio::time_point ultimoAvisoDeLimite{};
  std::size_t fechadasDesdeOAviso = 0;
  std::vector<std::unique_ptr<Laco>> lacos;
  SessoesFluxo sessoes;
  std::size_t proximo = 0;
  std::optional<tcp::acceptor> aceitador;
  std::optional<net::steady_timer> pausaAceite;
  const Roteador& rotas;
  const RotasFluxo& fluxos;
  const LimitesConexao& limites;
  Trabalhadores trabalhadores;
};

namespace {

constexpr auto kSemPrazo = Relogio::time_point::max();
// How often a loop with connections looks for those past their deadline.
constexpr std::chrono::milliseconds kIntervaloVarredura{250};

std::string LinhaDeStatus(unsigned versao, int status) {
  const auto razao = http::obsolete_reason(static_cast<http::status>(status));
  std::string linha = versao == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  linha += std::to_string(status);
  linha += ' ';
  linha.append(razao.data(), razao.size());
  return linha + "\r\n";
}

bool SemCorpo(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Arms the loop's sweep while it has connections; a loop without any sleeps.
void Varrer(Laco& laco) {
  if (laco.varrendo) return;
  laco.varrendo = true;
  laco.varredura.expires_after(kIntervaloVarredura);
  laco.varredura.async_wait([&laco](beast::error_code erro) {
    laco.varrendo = false;
    if (erro) return;
    const auto agora = Relogio::now();
    std::erase_if(laco.conexoes, [agora](const std::weak_ptr<ConexaoBase>& fraca) {
      auto conexao = fraca.lock();
      if (conexao) conexao->VerificarPrazo(agora);
      return !conexao;
    });
    if (!laco.conexoes.empty()) Varrer(laco);
  });
}

tcp::socket& Socket(tcp::socket& fluxo) {
  return fluxo;
}
tcp::socket& Socket(FluxoTls& fluxo) {
  return fluxo.next_layer();
}

// The client's address as the log and the refusal counter name it; an IPv4 client reaching an
// IPv6 socket is named by its IPv4 form.
std::string EnderecoDoCliente(tcp::socket& socket) {
  beast::error_code erro;
  const auto ponta = socket.remote_endpoint(erro);
  if (erro) return "?";
  auto endereco = ponta.address();
  if (endereco.is_v6() && endereco.to_v6().is_v4_mapped())
    endereco = net::ip::make_address_v4(net::ip::v4_mapped, endereco.to_v6());
  return endereco.to_string();
}

// One client connection, from its first request to its close, over plain TCP or over TLS. Every
// step runs on its loop's thread, so its state is never touched by two threads at once; the one
// exception is a worker answering its request, while the loop has nothing pending on it.
template <class Fluxo>
class Conexao : public ConexaoBase, public std::enable_shared_from_this<Conexao<Fluxo>> {
 public:
  // The accept counted the connection in `escuta.abertas`; it counts itself out as it goes.
  Conexao(Fluxo fluxo, Laco& laco, ServidorHttp::Escuta& escuta)
      : socket_(std::move(fluxo)),
        laco_(laco),
        escuta_(escuta),
        cors_(escuta.cors.Aberta() ? PoliticaCors::CabecalhosAbertos() : std::string()) {}
  ~Conexao() override { --escuta_.abertas; }

  // On the loop's thread.
  void Iniciar() {
    laco_.conexoes.push_back(this->weak_from_this());
    Varrer(laco_);
    endereco_ = EnderecoDoCliente(Socket(socket_));
    if constexpr (kTls) {
      // The handshake is part of the first request: it must end within the same time.
      Prazo(Limites().prazoDoPedido);
      socket_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code erro) {
                                if (erro) return self->Fechar();
                                self->AguardarPedido();
                              });
    } else {
      AguardarPedido();
    }
  }

  void VerificarPrazo(Relogio::time_point agora) override {
    if (agora >= prazo_) Fechar();
  }

 private:
  static constexpr bool kTls = std::is_same_v<Fluxo, FluxoTls>;

  const LimitesConexao& Limites() const { return escuta_.limites; }

  template <class Duracao>
  void Prazo(Duracao duracao) {
    prazo_ = Relogio::now() + duracao;
  }

  // Waits for the first byte of the next request; the request's deadline starts with it.
  void AguardarPedido() {
    if (buffer_.size() > 0) return LerCabecalho();
    Prazo(Limites().ociosa);
    socket_.async_read_some(
        buffer_.prepare(kBlocoLeitura),
        [self = this->shared_from_this()](beast::error_code erro, std::size_t n) {
          if (erro) return self->Fechar();
          self->buffer_.commit(n);
          self->LerCabecalho();
        });
  }

  void LerCabecalho() {
    // A request that cannot be read counts as one without a route, not as the one before it.
    metodo_.clear();
    caminho_.clear();
    cabeca_ = false;
    leitor_.emplace();
    leitor_->header_limit(static_cast<std::uint32_t>(Limites().tamanhoMaximoCabecalho));
    // The length a request announces is judged once its headers are in, against its route.
    // (No limit is written as the largest one: this Beast takes an empty limit as zero.)
    leitor_->body_limit(UINT64_MAX);
    Prazo(Limites().prazoDoPedido);
    http::async_read_header(socket_, buffer_, *leitor_,
                            [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                              self->AoLerCabecalho(erro);
                            });
  }

  void AoLerCabecalho(const beast::error_code& erro) {
    if (ErroDeFormato(erro)) return ResponderEFechar(RespostaTexto(400, "Bad Request"));
    if (erro) return Fechar();
    Encaminhar();
  }

  // Everything but a body that a route will read is answered from the headers alone.
  void Encaminhar() {
    const Pedido& pedido = leitor_->get();
    versao_ = pedido.version() == 10 ? 10 : 11;
    if (AlvoComControle(pedido.target()))
      return ResponderEFechar(RespostaTexto(400, "Bad Request"));
    metodo_ = Texto(pedido.method_string());
    caminho_ = CaminhoDoAlvo(pedido.target());
    // A HEAD is the GET of the same path without the body: same route, same headers.
    cabeca_ = metodo_ == "HEAD";
    if (cabeca_) metodo_ = "GET";
    if (TamanhoInvalido(pedido) || TransferenciaInvalida(pedido))
      return ResponderEFechar(RespostaTexto(400, "Bad Request"));
    // A body left unread would be taken for the next request on this connection.
    fecharAposResposta_ =
        AnunciaCorpo(pedido) || !pedido.keep_alive() || ++atendidos_ >= Limites().pedidosPorConexao;
    const auto cors =
        escuta_.cors.Avaliar(OrigemDoPedido(pedido), Texto(pedido[http::field::host]), kTls);
    cors_ = cors.cabecalhos;
    if (cors.recusada) return Responder(OrigemRecusada());
    if (metodo_ == "OPTIONS") {
      // Chromium asks before a page on the internet reaches a service on the shop's network:
      // only an origin that OrigensPermitidas lists may.
      if (!escuta_.cors.Aberta() && OrigemDoPedido(pedido) &&
          beast::iequals(pedido["Access-Control-Request-Private-Network"], "true"))
        cors_ += "Access-Control-Allow-Private-Network: true\r\n";
      RespostaHttp vazia;
      vazia.Status = 204;
      return Responder(std::move(vazia));
    }
    // With OrigensPermitidas the list has decided already; open, every page gets CORS, but
    // none may write through a form.
    if (MetodoComCorpo(metodo_) && escuta_.cors.Aberta() &&
        CorpoDeOutraOrigemSemPermissao(OrigemDoPedido(pedido), Texto(pedido[http::field::host]),
                                       kTls, Texto(pedido[http::field::content_type])))
      return Responder(CorpoSemPermissao());
    if (BarrasRepetidas(CaminhoBruto(pedido.target())))
      return Responder(Redirecionar(CaminhoBruto(pedido.target())));
    auto fluxo = metodo_ == "GET" ? escuta_.fluxos.Procurar(caminho_) : nullptr;
    if (auto recusa = Autorizar(pedido, fluxo != nullptr)) return Responder(std::move(*recusa));
    if (fluxo && cabeca_) {
      // A stream's answer has no length: its HEAD tells none either.
      MontarResposta(CabecalhoDoFluxo(), false);
      return EscreverResposta(0, nullptr);
    }
    if (fluxo) return AbrirFluxo(std::move(fluxo));
    if (!LeCorpo(pedido)) return Despachar({metodo_, caminho_, {}});
    // Refused before a byte of it is read; the connection closes with the body unread.
    if (TamanhoAnunciado(pedido) > kTamanhoMaximoCorpo)
      return ResponderEFechar(RespostaTexto(413, "Payload Too Large"));
    if (beast::iequals(pedido[http::field::expect], "100-continue")) return Continuar();
    LerCorpo();
  }

  // Two Origin headers name no page at all: which one counts would be a guess.
  static std::optional<std::string_view> OrigemDoPedido(const Pedido& pedido) {
    const auto quantas = pedido.count(http::field::origin);
    if (quantas == 0) return std::nullopt;
    if (quantas > 1) return std::string_view();
    const auto valor = pedido[http::field::origin];
    return std::string_view(valor.data(), valor.size());
  }

  static RespostaHttp CorpoSemPermissao() {
    RespostaHttp resposta;
    resposta.Responder(415,
                       ObjetoJson()
                           .Texto("erro",
                                  "Uma página de outra origem deve enviar o corpo como "
                                  "application/json; nada foi alterado.")
                           .Escrever(FormaJson::ApiEscapada),
                       "application/json");
    return resposta;
  }

  static RespostaHttp OrigemRecusada() {
    RespostaHttp resposta;
    resposta.Responder(403,
                       ObjetoJson()
                           .Texto("erro", "Origem não permitida a chamar esta API.")
                           .Escrever(FormaJson::ApiEscapada),
                       "application/json");
    return resposta;
  }

  // Before a byte of the body is read: a client without the token costs no more than its headers.
  std::optional<RespostaHttp> Autorizar(const Pedido& pedido, bool fluxo) {
    if (!escuta_.acesso || CaminhoLivre(caminho_)) return std::nullopt;
    std::optional<std::string_view> autorizacao;
    std::optional<std::string> daConsulta;
    const auto quantos = pedido.count(http::field::authorization);
    // Two Authorization headers are no token at all: which one counts would be a guess.
    if (quantos == 1) {
      const auto valor = pedido[http::field::authorization];
      autorizacao = std::string_view(valor.data(), valor.size());
    } else if (quantos > 1) {
      autorizacao = std::string_view();
    } else if (fluxo && (daConsulta = AutorizacaoDaConsulta(pedido.target()))) {
      autorizacao = *daConsulta;
    }
    return escuta_.acesso->Avaliar(endereco_, (cabeca_ ? "HEAD " : metodo_ + " ") + caminho_,
                                   autorizacao);
  }

  // The connection becomes a subscriber of the hub, unless the hub has as many as it takes.
  void AbrirFluxo(std::shared_ptr<CentralLeituras> central) {
    auto assinatura = central->Assinar();
    if (!assinatura) return ResponderEFechar(RespostaFluxoCheio());
    // The stream keeps its own time from here.
    prazo_ = kSemPrazo;
    ++escuta_.abertas;
    std::shared_ptr<void> vaga(nullptr, [&abertas = escuta_.abertas](void*) { --abertas; });
    IniciarFluxo(std::move(socket_), leitor_->release(),
                 ContextoFluxo{std::move(central), std::move(assinatura), &escuta_.sessoes,
                               Limites().fluxo, cors_, std::move(vaga)});
  }

  bool LeCorpo(const Pedido& pedido) const {
    return MetodoComCorpo(metodo_) && AnunciaCorpo(pedido) &&
           escuta_.rotas.Procurar(metodo_, caminho_) == Roteador::Busca::Rota;
  }

  // A client that asked before sending its body is told to send it.
  void Continuar() {
    cabecalho_ = LinhaDeStatus(versao_, 100) + "\r\n";
    net::async_write(socket_, net::buffer(cabecalho_),
                     [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                       if (erro) return self->Fechar();
                       self->LerCorpo();
                     });
  }

  void LerCorpo() {
    leitor_->body_limit(kTamanhoMaximoCorpo);
    http::async_read(socket_, buffer_, *leitor_,
                     [self = this->shared_from_this()](beast::error_code erro, std::size_t) {
                       self->AoLerCorpo(erro);
                     });
  }

  void AoLerCorpo(const beast::error_code& erro) {
    if (erro == http::error::body_limit)
      return ResponderEFechar(RespostaTexto(413, "Payload Too Large"));
    if (ErroDeFormato(erro)) return ResponderEFechar(RespostaTexto(400, "Bad Request"));
    if (erro) return Fechar();
    fecharAposResposta_ = !leitor_->get().keep_alive() || atendidos_ >= Limites().pedidosPorConexao;
    Despachar({metodo_, caminho_, std::move(leitor_->get().body())});
  }

  void Despachar(PedidoHttp pedido) {
    // The time a handler takes is not the client's: the deadline is for the request to arrive.
    prazo_ = kSemPrazo;
    if (escuta_.rotas.ExecucaoDe(pedido.Metodo, pedido.Caminho) == Execucao::Imediata)
      return Responder(escuta_.rotas.Atender(pedido));
    auto andamento = std::make_shared<ServidorHttp::Escuta::Andamento>(escuta_);
    pedido.Desistencia = andamento->Desistencia().get_token();
    VigiarSaida(andamento->Desistencia());
    escuta_.trabalhadores.Enfileirar(
        [self = this->shared_from_this(), pedido = std::move(pedido), andamento]() mutable {
          self->ResponderDoTrabalhador(self->escuta_.rotas.Atender(pedido), std::move(andamento));
        });
  }

  // While a worker has the request, the loop watches the connection: a client that closed it
  // no longer waits for the answer, and its handler is told to give up. Bytes of a next request
  // say the client is there, and end the watch. The socket stays open meanwhile, as the worker
  // may be writing to it.
  void VigiarSaida(std::stop_source desistencia) {
    Socket(socket_).async_wait(
        tcp::socket::wait_read,
        [self = this->shared_from_this(), desistencia](beast::error_code erro) mutable {
          if (!erro && ClienteSaiu(Socket(self->socket_).native_handle()))
            desistencia.request_stop();
        });
  }

  // On the worker, while the loop has no step pending on this connection and the sweep finds no
  // deadline on it. Over plain TCP the worker sends what the socket takes at once, so the answer
  // does not wait for the loop's thread to wake; the loop writes the rest (all of it over TLS)
  // and goes on.
  void ResponderDoTrabalhador(RespostaHttp resposta,
                              std::shared_ptr<ServidorHttp::Escuta::Andamento> andamento) {
    MontarResposta(std::move(resposta));
    std::optional<std::size_t> enviado = 0;
    if constexpr (!kTls) enviado = EnviarSemEsperar();
    net::post(laco_.contexto, [self = this->shared_from_this(), enviado,
                               andamento = std::move(andamento)]() mutable {
      beast::error_code ignorado;
      Socket(self->socket_).cancel(ignorado);
      if (!enviado) return self->Fechar();
      self->EscreverResposta(*enviado, std::move(andamento));
    });
  }

  // The bytes of the built answer the socket took without waiting; nothing when it failed.
  std::optional<std::size_t> EnviarSemEsperar() {
    return EnviarJuntosSemEsperar(Socket(socket_).native_handle(), cabecalho_, corpo_);
  }

  void ResponderEFechar(RespostaHttp resposta) {
    fecharAposResposta_ = true;
    Responder(std::move(resposta));
  }

  // `andamento` is let go once the answer is written.
  void Responder(RespostaHttp origem,
                 std::shared_ptr<ServidorHttp::Escuta::Andamento> andamento = nullptr) {
    MontarResposta(std::move(origem));
    EscreverResposta(0, std::move(andamento));
  }

  void MontarResposta(RespostaHttp origem, bool comTamanho = true) {
    escuta_.rotas.ContarResposta(metodo_, caminho_, origem.Status);
    cabecalho_ = LinhaDeStatus(versao_, origem.Status);
    cabecalho_ += cors_;
    for (const auto& [nome, valor] : origem.Cabecalhos) {
      if (beast::iequals(nome, "Connection") && beast::iequals(valor, "close")) {
        fecharAposResposta_ = true;
        continue;
      }
      cabecalho_ += nome + ": " + valor + "\r\n";
    }
    corpo_ = SemCorpo(origem.Status) ? std::string() : std::move(origem.Corpo);
    const std::string& tipo = origem.TipoConteudo;
    if (!tipo.empty()) {
      cabecalho_ += "Content-Type: " + tipo + "\r\n";
    } else if (!corpo_.empty()) {
      cabecalho_ += "Content-Type: text/plain\r\n";
    }
    if (comTamanho && !SemCorpo(origem.Status))
      cabecalho_ += "Content-Length: " + std::to_string(corpo_.size()) + "\r\n";
    // The answer to a HEAD is its headers; a body after them would be read as the next answer.
    if (cabeca_) corpo_.clear();
    if (fecharAposResposta_) {
      cabecalho_ += "Connection: close\r\n";
    } else if (versao_ == 10) {
      cabecalho_ += "Connection: keep-alive\r\n";
    }
    cabecalho_ += "\r\n";
  }

  // Writes the built answer from its byte `inicio` on, then closes or waits for the next request.
  void EscreverResposta(std::size_t inicio,
                        std::shared_ptr<ServidorHttp::Escuta::Andamento> andamento) {
    Prazo(Limites().escrita);
    std::array<net::const_buffer, 2> partes{net::buffer(cabecalho_), net::buffer(corpo_)};
    auto restante = beast::buffers_suffix(partes);
    restante.consume(inicio);
    net::async_write(socket_, restante,
                     [self = this->shared_from_this(), andamento = std::move(andamento)](
                         beast::error_code erro, std::size_t) {
                       if (erro) return self->Fechar();
                       if (self->fecharAposResposta_) return self->FecharDescartando();
                       // An idle connection keeps no answer nor request behind.
                       std::string().swap(self->corpo_);
                       self->leitor_.reset();
                       self->AguardarPedido();
                     });
  }

  // Ends the sending side, so the client reads the answer to its end, and drops what the client
  // still sends within the limits before the close.
  void FecharDescartando() {
    if constexpr (kTls) {
      // The close_notify tells the client the answer ended whole; the sweep ends a client that
      // never answers it.
      Prazo(Limites().descarteAoFechar);
      socket_.async_shutdown(
          [self = this->shared_from_this()](beast::error_code) { self->Fechar(); });
      return;
    }
    beast::error_code ignorado;
    Socket(socket_).shutdown(tcp::socket::shutdown_send, ignorado);
    buffer_.clear();
    Prazo(Limites().descarteAoFechar);
    Descartar();
  }

  void Descartar() {
    socket_.async_read_some(
        buffer_.prepare(kBlocoLeitura * 4),
        [self = this->shared_from_this()](beast::error_code erro, std::size_t n) {
          self->descartados_ += n;
          if (erro || self->descartados_ >= self->Limites().bytesDescartadosAoFechar)
            return self->Fechar();
          self->Descartar();
        });
  }

  void Fechar() {
    prazo_ = kSemPrazo;
    beast::error_code ignorado;
    Socket(socket_).shutdown(tcp::socket::shutdown_both, ignorado);
    Socket(socket_).close(ignorado);
  }

  Fluxo socket_;
  std::string endereco_;
  Laco& laco_;
  ServidorHttp::Escuta& escuta_;
  beast::flat_buffer buffer_{kLimiteBuffer};
  std::optional<http::request_parser<http::string_body>> leitor_;
  std::string cabecalho_;
  std::string corpo_;
  Relogio::time_point prazo_ = kSemPrazo;
  unsigned versao_ = 11;
  std::string metodo_;
  std::string caminho_;
  std::size_t atendidos_ = 0;
  std::size_t descartados_ = 0;
  bool fecharAposResposta_ = false;
  bool cabeca_ = false;
  // The CORS lines of the answer to the request in hand.
  std::string cors_;
};

// Past the cap a connection is closed as soon as it is taken, so the others keep their files and
// memory; the log says so at most once a second.
bool AcimaDoLimite(ServidorHttp::Escuta& escuta) {
  if (escuta.abertas < escuta.maxConexoes) return false;
  ++escuta.fechadasDesdeOAviso;
  const auto agora = Relogio::now();
  if (agora - escuta.ultimoAvisoDeLimite >= std::chrono::seconds(1)) {
    if (escuta.contexto)
      GravarLog(*escuta.contexto, "Servidor HTTP: " + std::to_string(escuta.maxConexoes) +
                                      " conexões abertas, o máximo (MaxConexoes); " +
                                      std::to_string(escuta.fechadasDesdeOAviso) +
                                      " nova(s) conexão(ões) fechada(s) desde a linha anterior.");
    escuta.ultimoAvisoDeLimite = agora;
    escuta.fechadasDesdeOAviso = 0;
  }
  return true;
}

void Aceitar(ServidorHttp::Escuta& escuta) {
  Laco& laco = escuta.Proximo();
  escuta.aceitador->async_accept(
      laco.contexto, [&escuta, &laco](beast::error_code erro, tcp::socket socket) {
        if (erro == net::error::operation_aborted) return;
        if (erro) {
          // Out of files or memory for a moment: try again shortly rather than spin.
          escuta.pausaAceite->expires_after(kPausaAposFalhaDeAceite);
          escuta.pausaAceite->async_wait([&escuta](beast::error_code e) {
            if (!e) Aceitar(escuta);
          });
          return;
        }
        beast::error_code ignorado;
        if (AcimaDoLimite(escuta)) {
          socket.close(ignorado);
          return Aceitar(escuta);
        }
        ++escuta.abertas;
        socket.set_option(tcp::no_delay(true), ignorado);
        if (escuta.tls) {
          auto conexao = std::make_shared<Conexao<FluxoTls>>(
              FluxoTls(std::move(socket), *escuta.tls), laco, escuta);
          net::post(laco.contexto, [conexao] { conexao->Iniciar(); });
        } else {
          auto conexao = std::make_shared<Conexao<tcp::socket>>(std::move(socket), laco, escuta);
          net::post(laco.contexto, [conexao] { conexao->Iniciar(); });
        }
        Aceitar(escuta);
      });
}

int QuantosLacos() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

}  // namespace

ServidorHttp::ServidorHttp(std::filesystem::path pastaSwaggerUi, LimitesConexao limites,
                           ContextoServico* contexto)
    : pastaSwaggerUi_(std::move(pastaSwaggerUi)), limites_(limites), contexto_(contexto) {}

ServidorHttp::~ServidorHttp() {
  Parar();
}

// Beside the program in a build; under share/ of the prefix the program is installed in
// (/usr/bin -> /usr/share/tarvex/swagger-ui) in a package.
std::filesystem::path ServidorHttp::PastaSwaggerUiPadrao() {
  const auto pasta = CaminhoExecutavel().parent_path();
  const auto instalada = pasta.parent_path() / "share" / "tarvex" / "swagger-ui";
  std::error_code erro;
  if (!std::filesystem::is_directory(pasta / "swagger-ui", erro) &&
      std::filesystem::is_directory(instalada, erro))
    return instalada;
  return pasta / "swagger-ui";
}

void ServidorHttp::Registrar(const std::string& metodo, const std::string& caminho,
                             TratadorHttp tratador, std::optional<OperacaoDocumentada> documentacao,
                             Execucao execucao) {
  rotas_.Registrar(metodo, caminho, std::move(tratador), std::move(documentacao), execucao);
  ++geracaoRotas_;
}

void ServidorHttp::RegistrarFluxo(const std::string& caminho,
                                  std::shared_ptr<CentralLeituras> central,
                                  std::optional<OperacaoDocumentada> documentacao) {
  fluxos_.Registrar(caminho, std::move(central));
  // The route gives the stream its place in the document and its 405 to other methods; its
  // handler never runs for a GET, which the connection hands to the stream first.
  Registrar(
      "GET", caminho,
      [](const PedidoHttp&, RespostaHttp& r) {
        r = RespostaTexto(500, "Internal Application Error");
      },
      std::move(documentacao), Execucao::Imediata);
}

std::vector<std::pair<std::string, std::string>> ServidorHttp::Rotas() const {
  return rotas_.Rotas();
}

std::vector<RespostasDaRota> ServidorHttp::RespostasPorRota() const {
  return rotas_.Respostas();
}

std::string ServidorHttp::DocumentoApi() const {
  const std::uint64_t geracao = geracaoRotas_;
  const bool exigeToken = exigeToken_;
  std::lock_guard trava(documento_.mutex);
  if (!documento_.feito || documento_.geracao != geracao || documento_.exigeToken != exigeToken) {
    documento_.texto = GerarDocumentoSwagger({"ServiceTarvex", VersaoExecutavel(), exigeToken},
                                             rotas_.Documentadas());
    documento_.geracao = geracao;
    documento_.exigeToken = exigeToken;
    documento_.feito = true;
  }
  return documento_.texto;
}

namespace {

OperacaoDocumentada DocumentoDocumentado(OperacaoDocumentada operacao) {
  operacao.Respostas.front().Corpo =
      TipoDocumentado{"TDocumentoApi", {{"swagger", TipoJson::Texto}}};
  return operacao;
}

}  // namespace

void ServidorHttp::AdicionarDocumentacao() {
  auto documentada = [](std::string resumo, std::string descricao, std::string tipo) {
    return OperacaoDocumentada{"Documentação",
                               std::move(resumo),
                               std::move(descricao),
                               std::nullopt,
                               {{200, "Retornado com sucesso", std::nullopt}},
                               {std::move(tipo)}};
  };
  Registrar(
      "GET", std::string(kPastaDocumentacao) + "html",
      [](const PedidoHttp&, RespostaHttp& r) {
        r.Responder(200, PaginaSwaggerUi(kPastaDocumentacao, kCaminhoDocumento),
                    "text/html; charset=utf-8");
      },
      documentada("Página da API", "Esta página, que mostra o documento da API",
                  "text/html; charset=utf-8"),
      Execucao::Imediata);
  Registrar(
      "GET", kCaminhoDocumento,
      [this](const PedidoHttp&, RespostaHttp& r) {
        r.Responder(200, DocumentoApi(), "application/json");
      },
      DocumentoDocumentado(
          documentada("Documento da API", "Este documento (Swagger 2.0)", "application/json")),
      Execucao::Imediata);
  for (const ArquivoSwaggerUi& arquivo : kArquivosSwaggerUi) {
    std::filesystem::path caminho = pastaSwaggerUi_ / arquivo.Nome;
    OperacaoDocumentada operacao = documentada(
        arquivo.Nome, "Arquivo que a página da API carrega do próprio serviço", arquivo.Tipo);
    operacao.Respostas.push_back({404, "Arquivo ausente da instalação", std::nullopt});
    // A file read may wait on the disk.
    Registrar(
        "GET", kPastaDocumentacao + std::string(arquivo.Nome),
        [caminho, tipo = arquivo.Tipo](const PedidoHttp&, RespostaHttp& r) {
          ServirArquivo(caminho, tipo, r);
        },
        std::move(operacao));
  }
}

void ServidorHttp::Escutar(int porta) {
  Escutar(ConfiguracaoEscuta{.Porta = porta});
}

namespace {

tcp::endpoint PontoDeEscuta(const ConfiguracaoEscuta& configuracao) {
  const auto porta = static_cast<unsigned short>(configuracao.Porta);
  if (configuracao.Endereco.empty()) return {net::ip::address_v4::any(), porta};
  if (beast::iequals(configuracao.Endereco, "localhost"))
    return {net::ip::address_v4::loopback(), porta};
  beast::error_code erro;
  const auto endereco = net::ip::make_address(configuracao.Endereco, erro);
  if (erro)
    throw ErroEscuta("O endereço de escuta '" + configuracao.Endereco +
                     "' não é um endereço IP válido (como 127.0.0.1 ou 0.0.0.0).");
  return {endereco, porta};
}

}  // namespace

void ServidorHttp::Escutar(const ConfiguracaoEscuta& configuracao) {
  const int porta = configuracao.Porta;
  if (porta <= 0 || porta > 65535) {
    throw std::invalid_argument("Porta inválida para o servidor HTTP: " + std::to_string(porta));
  }
  // Checked before the running listener stops: settings that cannot be used leave it as it is.
  const tcp::endpoint endereco = PontoDeEscuta(configuracao);
  std::optional<ssl::context> tls = ContextoTlsDaEscuta(configuracao);
  std::lock_guard trava(ciclo_);
  PararSemTrava(false);
  auto escuta = std::make_unique<Escuta>(
      rotas_, fluxos_, limites_, QuantosLacos(), PoliticaCors(configuracao.Origens),
      LimiteDeConexoes(configuracao.MaxConexoes, LimiteDeArquivosDoProcesso()));
  escuta->tls = std::move(tls);
  escuta->contexto = contexto_;
  if (!configuracao.Token.empty())
    escuta->acesso.emplace(configuracao.Token, LimitesAcesso{}, contexto_);
  net::io_context& primeiro = escuta->lacos.front()->contexto;
  escuta->aceitador.emplace(primeiro);
  escuta->pausaAceite.emplace(primeiro);
  tcp::acceptor& aceitador = *escuta->aceitador;
  beast::error_code erro;
  aceitador.open(endereco.protocol(), erro);
  // Only SO_REUSEADDR: SO_REUSEPORT would let a second service bind the same port without an
  // error, and the port-in-use failure would never be seen.
  if (!erro) aceitador.set_option(net::socket_base::reuse_address(true), erro);
  if (!erro) aceitador.bind(endereco, erro);
  if (!erro) aceitador.listen(net::socket_base::max_listen_connections, erro);
  if (erro == boost::system::errc::address_not_available)
    throw ErroEscuta("O endereço de escuta '" + configuracao.Endereco +
                     "' não pertence a esta máquina.");
  if (erro) throw ErroPortaEmUso(porta);
  Aceitar(*escuta);
  for (auto& laco : escuta->lacos) {
    // Kept running while it has nothing to do, until the stop.
    laco->fio = std::thread([&contexto = laco->contexto] {
      auto trabalho = net::make_work_guard(contexto);
      contexto.run();
    });
  }
  escuta_ = std::move(escuta);
  exigeToken_ = !configuracao.Token.empty();
  portaEscutada_ = porta;
}

void ServidorHttp::Parar() {
  std::lock_guard trava(ciclo_);
  PararSemTrava(true);
}

void ServidorHttp::PararSemTrava(bool desistir) {
  if (!escuta_) return;
  portaEscutada_ = 0;
  exigeToken_ = false;
  Escuta& escuta = *escuta_;
  net::post(escuta.lacos.front()->contexto, [&escuta] {
    beast::error_code ignorado;
    escuta.aceitador->close(ignorado);
    escuta.pausaAceite->cancel();
  });
  // Requests in progress end and their answers go out (a "/paramupdate" that moved the port is
  // answered on the old one); idle connections are then dropped with the loops. A stop, unlike a
  // move to another port, does not wait for the scale on their behalf.
  if (desistir) escuta.Desistir();
  escuta.AguardarAndamento();
  for (auto& laco : escuta.lacos) laco->contexto.stop();
  for (auto& laco : escuta.lacos) laco->fio.join();
  escuta.sessoes.Encerrar();
  escuta.trabalhadores.Encerrar();
  escuta_.reset();
}

std::size_t LimiteDeConexoes(int configurado, std::uint64_t limiteDeArquivos) {
  const std::uint64_t pedido = configurado > 0 ? configurado : kMaxConexoesPadrao;
  const std::uint64_t cabem =
      limiteDeArquivos > kReservaDeArquivos + 1 ? limiteDeArquivos - kReservaDeArquivos : 1;
  return static_cast<std::size_t>(std::min(pedido, cabem));
}

}  // namespace tarvex
