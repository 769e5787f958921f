#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/configuracao.h"
#include "service/http/roteador.h"
#include "service/http/sessao_eventos.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// A request body larger than this is refused with 413 and never held in memory.
inline constexpr std::size_t kTamanhoMaximoCorpo = 1024 * 1024;

// What one connection may cost the server.
struct LimitesConexao {
  // An answer must be taken by the client within this time.
  std::chrono::seconds escrita{5};
  // An idle connection waits this long for the first byte of its next request.
  std::chrono::seconds ociosa{3};
  std::size_t pedidosPorConexao = 100;
  // The request line and headers together; a client past it is answered 400 and dropped.
  std::size_t tamanhoMaximoCabecalho = 32 * 1024;
  // A request must arrive whole (headers and body) within this time from its first byte, so a
  // client that trickles bytes cannot hold the connection for ever.
  std::chrono::seconds prazoDoPedido{10};
  // After an answer that ends a connection early, what the client still sends is read and
  // dropped for up to this long and this many bytes before the close: closing on unread bytes
  // resets the connection, and the client could lose the answer it was sent.
  std::chrono::milliseconds descarteAoFechar{1000};
  std::size_t bytesDescartadosAoFechar = 4 * 1024 * 1024;
  // Handlers that may wait run on up to this many workers at once.
  std::size_t trabalhadores = 256;
  // The live streams, which keep their connection for as long as the client stays.
  LimitesFluxo fluxo;
};

// How the server listens: its port, its interface, who may use it, and whether it speaks TLS.
struct ConfiguracaoEscuta {
  int Porta = 0;
  // An IP address of this machine (or "localhost"); empty: every IPv4 interface.
  std::string Endereco{};
  // When set, every route but the documentation asks for "Authorization: Bearer <token>".
  std::string Token{};
  // Both set: HTTPS only, TLS 1.2 or later, with this certificate chain and key (PEM files).
  std::string Certificado{};
  std::string Chave{};
  // The web pages a browser may call the API from (PoliticaCors); empty: every page.
  std::string Origens{};
  // Connections open at once; past it a new one is closed at once. 0: the default.
  int MaxConexoes = 0;

  bool Tls() const { return TlsLigado(Certificado, Chave); }
  bool operator==(const ConfiguracaoEscuta&) const = default;
};

// Raised when the listen settings cannot be used: an address that is not of this machine, a
// certificate or key that cannot be read. The message says which and why.
class ErroEscuta : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the listening socket cannot be bound, as when another process holds the port.
class ErroPortaEmUso : public std::runtime_error {
 public:
  explicit ErroPortaEmUso(int porta);
  int Porta() const { return porta_; }

 private:
  int porta_;
};

// The service's HTTP server: our router on an event loop. A few threads serve every
// connection, so an idle or slow client costs a timer and a buffer, not a thread. Every answer
// carries the CORS headers and OPTIONS is answered 204 before any route. A handler that may
// wait runs on a worker, so requests waiting on the scale do not hold up the others.
class ServidorHttp {
 public:
  // `pastaSwaggerUi` holds the Swagger UI files that the documentation page loads.
  // `contexto`: the service whose log and metrics the server writes to; none, neither.
  explicit ServidorHttp(std::filesystem::path pastaSwaggerUi = PastaSwaggerUiPadrao(),
                        LimitesConexao limites = {}, ContextoServico* contexto = nullptr);
  ~ServidorHttp();
  ServidorHttp(const ServidorHttp&) = delete;
  ServidorHttp& operator=(const ServidorHttp&) = delete;

  // Routes may be registered while the server listens; they are served from then on.
  void Registrar(const std::string& metodo, const std::string& caminho, TratadorHttp tratador,
                 std::optional<OperacaoDocumentada> documentacao = std::nullopt,
                 Execucao execucao = Execucao::PodeEsperar);
  // A GET of `caminho` becomes a live stream of `central`'s events (server-sent events, or a
  // WebSocket when the request asks for the upgrade); other methods are answered as any route's.
  void RegistrarFluxo(const std::string& caminho, std::shared_ptr<CentralLeituras> central,
                      std::optional<OperacaoDocumentada> documentacao = std::nullopt);
  // The documentation middleware: the viewer page, the document and the viewer's files.
  void AdicionarDocumentacao();

  // Binds 0.0.0.0:porta and serves from threads of its own; a listener already running is
  // stopped first. Throws ErroPortaEmUso when the port cannot be bound.
  void Escutar(int porta);
  // The same with the interface, the token and TLS of `configuracao`. Throws ErroEscuta when
  // the address or the TLS files cannot be used; nothing listens then.
  void Escutar(const ConfiguracaoEscuta& configuracao);
  // Stops listening and returns once the listener and every request in progress have ended;
  // those are told to give up first (PedidoHttp::Desistencia). Does nothing when the server is
  // not listening.
  void Parar();
  bool Escutando() const { return portaEscutada_ > 0; }
  int PortaEscutada() const { return portaEscutada_; }

  std::string DocumentoApi() const;
  // Methods and paths of every route, in registration order.
  std::vector<std::pair<std::string, std::string>> Rotas() const;
  // The answers given so far by route and status class, across every listen.
  std::vector<RespostasDaRota> RespostasPorRota() const;

  static std::filesystem::path PastaSwaggerUiPadrao();

  // Everything that belongs to one listen; known only where the server is built.
  struct Escuta;

 private:
  // `desistir`: the requests in progress are told to give up (a stop, not a move).
  void PararSemTrava(bool desistir);

  Roteador rotas_;
  RotasFluxo fluxos_;
  const std::filesystem::path pastaSwaggerUi_;
  const LimitesConexao limites_;
  ContextoServico* const contexto_;
  std::mutex ciclo_;
  std::unique_ptr<Escuta> escuta_;
  std::atomic<int> portaEscutada_{0};
  // The API document declares the token while a listen asks for it.
  std::atomic<bool> exigeToken_{false};
  // Counts the routes registered: the document changes only with them and with the token.
  std::atomic<std::uint64_t> geracaoRotas_{0};
  // The document as last built: it is the largest answer the server builds, and every request
  // for it would otherwise build it again.
  struct DocumentoEmCache {
    std::mutex mutex;
    std::string texto;
    std::uint64_t geracao = 0;
    bool exigeToken = false;
    bool feito = false;
  };
  mutable DocumentoEmCache documento_;
};

inline constexpr int kMaxConexoesPadrao = 10000;
// Files the service keeps for itself beside its connections: logs, the scale, the webhook's
// connections, the loops' own descriptors, the documentation files its workers serve.
inline constexpr int kReservaDeArquivos = 128;
// The connections one listen keeps open at once: the configured number (the default when 0 or
// less), never so many that the process runs out of files for everything else.
std::size_t LimiteDeConexoes(int configurado, std::uint64_t limiteDeArquivos);

// Raises the limit of open files to the most the system allows this process, so many
// connections held at once never make the server refuse new ones.
void ElevarLimiteDeArquivos();

}  // namespace tarvex
