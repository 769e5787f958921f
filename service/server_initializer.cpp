/*
 * Serves the HTTP API on cpp-httplib: ServidorHttp keeps its routes in a Roteador (rotas_), and
 * each Escutar builds a fresh Escuta around a library server. The pre-routing handler, Encaminhar,
 * answers every request except one carrying a body to a route registered with a body; that one
 * goes to a reader handler, LerCorpoEAtender, which caps the body at kTamanhoMaximoCorpo. Escutar
 * and Parar are serialised by ciclo_, and a new listen always stops the old one first.
 * InitializeAPIs registers the documentation, test and API routes. StartServer, IniciarServidor
 * and VerificarPortaServidor keep the shared ServidorHTTP on the configured port, and a port in
 * use ends the process.
 */
#include "service/server_initializer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "service/conexoes_http.h"
#include "service/config.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"
#include "service/respostas.h"

namespace tarvex {

namespace {

// A worker per connection, so requests waiting on the scale, or clients that hold connections
// open, leave room for the others; past this many connections wait for a worker.
constexpr std::size_t kConexoesSimultaneas = 256;
// Each read and write must progress within its time-out, and a whole request arrive within its
// deadline, so a client that stalls or trickles frees its worker.
const LimitesConexao kLimitesConexao{};

// It ends in "/" so that file names and "html" can be appended to it.
const char* const kPastaDocumentacao = "/swagger/doc/";
const char* const kCaminhoDocumento = "/swagger/doc/json";
const char* const kCaminhoBaseApi = "/api/v1";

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

// Set as the default headers in Configurar, so every response, the 204 to OPTIONS included,
// carries them.
httplib::Headers CabecalhosCors() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Allow-Credentials", "true"},
          {"Access-Control-Allow-Headers", "*"},
          {"Access-Control-Allow-Methods", "*"},
          {"Access-Control-Expose-Headers", "*"}};
}

// Key of the route set, for example "POST /api/v1/balanca". It matches the request's path exactly,
// without the query.
std::string ChaveRota(const std::string& metodo, const std::string& caminho) {
  return metodo + ' ' + caminho;
}

// httplib takes route paths as regular expressions, so each metacharacter gets a backslash and the
// path matches literally: "/a.b" becomes "/a\.b".
std::string EscaparRegex(const std::string& texto) {
  std::string escapado;
  for (char letra : texto) {
    if (std::string_view("\\^$.|?*+()[]{}").find(letra) != std::string_view::npos) escapado += '\\';
    escapado += letra;
  }
  return escapado;
}

// Any Transfer-Encoding header counts; a missing Content-Length reads as 0, so "Content-Length: 0"
// alone announces no body.
bool AnunciaCorpo(const httplib::Request& pedido) {
  return pedido.has_header("Transfer-Encoding") ||
         pedido.get_header_value<std::uint64_t>("Content-Length") > 0;
}

PedidoHttp ParaPedido(const httplib::Request& pedido, std::string corpo) {
  return {pedido.method, pedido.path, std::move(corpo)};
}

// With no TipoConteudo the body is set without a Content-Type; otherwise set_content sets both.
void Aplicar(const RespostaHttp& origem, httplib::Response& destino) {
  destino.status = origem.Status;
  for (const auto& [nome, valor] : origem.Cabecalhos) destino.set_header(nome, valor);
  if (origem.TipoConteudo.empty()) {
    destino.body = origem.Corpo;
  } else {
    destino.set_content(origem.Corpo, origem.TipoConteudo);
  }
}

bool BarrasRepetidas(const std::string& caminho) {
  return caminho.find("//") != std::string::npos;
}

// Keeps one '/' of each run of slashes: "//swagger//doc/html" becomes "/swagger/doc/html".
std::string RecolherBarras(const std::string& caminho) {
  std::string recolhido;
  for (char letra : caminho) {
    if (letra != '/' || recolhido.empty() || recolhido.back() != '/') recolhido += letra;
  }
  return recolhido;
}

// The log names the viewer as "http://host:port//swagger/doc/html"; such paths are sent to their
// single-slash form, so the link works while routes stay exact.
RespostaHttp Redirecionar(const std::string& caminho) {
  // 308 makes the client repeat the same method and body at the new address.
  RespostaHttp resposta = RespostaTexto(308, "Permanent Redirect");
  resposta.Cabecalhos.emplace_back("Location", RecolherBarras(caminho));
  return resposta;
}

std::string LerArquivoInteiro(const std::filesystem::path& caminho, bool& achou) {
  std::ifstream arquivo(caminho, std::ios::binary);
  // A file that cannot be opened sets `achou` false and reads as empty, which is how ServirArquivo
  // tells a missing file from an empty one.
  achou = static_cast<bool>(arquivo);
  return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

// Reads the file again on each request, so files replaced on disk are served without a restart.
void ServirArquivo(const std::filesystem::path& caminho, const char* tipo, RespostaHttp& resposta) {
  bool achou = false;
  std::string conteudo = LerArquivoInteiro(caminho, achou);
  if (!achou) {
    resposta = RespostaTexto(404, "Not Found");
    return;
  }
  resposta.Responder(200, std::move(conteudo), tipo);
}

// Sets only the body; the status and the rest of the response keep the values RespostaHttp starts
// with.
void ResponderTeste(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Corpo = "Texto fixo retornado pelo servidor.";
}

}  // namespace

ErroPortaEmUso::ErroPortaEmUso(int porta)
    : std::runtime_error("A porta " + std::to_string(porta) + " já está em uso."), porta_(porta) {}

// One listen: the library's server, the routes whose bodies it reads and its serving thread.
struct ServidorHttp::Escuta {
  // Each listen gets a new library server, so a restart starts with none of the previous listen's
  // state.
  ServidorHttplib servidor{kLimitesConexao};
  // Keys of the routes that got a reader handler when this listen was set up.
  std::set<std::string> rotasLidas;
  // Set by the socket-options callback in Configurar, so Escutar can raise the backlog on it after
  // bind.
  socket_t socketEscuta = INVALID_SOCKET;
  std::thread fio;
  // Set when the serving thread's loop returns, so Escutar's wait ends even if the loop never ran.
  std::atomic<bool> terminou{false};
};

namespace {

using RotasLidas = std::set<std::string>;

// A length that is not one plain decimal number leaves the end of the body unknown: what
// follows could only be guessed, and a guess would let a request hidden in the body run.
bool TamanhoInvalido(const httplib::Request& pedido) {
  // Examples: "12" is accepted, while "+12", "0x10", "12, 12", an empty value or two
  // Content-Length headers make the request invalid.
  const std::size_t quantos = pedido.get_header_value_count("Content-Length");
  if (quantos == 0) return false;
  const std::string valor = pedido.get_header_value("Content-Length");
  return quantos > 1 || valor.empty() || valor.find_first_not_of("0123456789") != std::string::npos;
}

bool CorpoAnunciadoExcede(const httplib::Request& pedido) {
  // A chunked body reads here as 0 and passes; its size is checked while it is read, in
  // LerCorpoEAtender.
  return pedido.get_header_value<std::uint64_t>("Content-Length") > kTamanhoMaximoCorpo;
}

// True only for a request that announces a body, to a method and path registered with a body; such
// a request is left to the library so that its body gets read.
bool LeCorpo(const RotasLidas& rotasLidas, const httplib::Request& pedido) {
  return MetodoComCorpo(pedido.method) && AnunciaCorpo(pedido) &&
         rotasLidas.count(ChaveRota(pedido.method, pedido.path)) > 0;
}

using ResultadoRota = httplib::Server::HandlerResponse;

// Runs before the body is read. Everything but a body that a route will read is answered here,
// so the library's own routing never sees such a request.
ResultadoRota Encaminhar(const Roteador& rotas, const RotasLidas& rotasLidas,
                         const httplib::Request& pedido, httplib::Response& resposta) {
  // Checked first, so no later branch relies on a length that is not plain; the connection closes
  // because the end of the body is unknown.
  if (TamanhoInvalido(pedido)) {
    Aplicar(RespostaTexto(400, "Bad Request"), resposta);
    resposta.set_header("Connection", "close");
  } else if (pedido.method == "OPTIONS") {
    // A preflight is answered with no routing, and the CORS default headers go with it.
    resposta.status = 204;
  } else if (BarrasRepetidas(pedido.path)) {
    Aplicar(Redirecionar(pedido.path), resposta);
  } else if (LeCorpo(rotasLidas, pedido)) {
    // Unhandled passes the request on to the library, which reads the body and calls the reader
    // handler registered by RegistrarLeitura.
    if (!CorpoAnunciadoExcede(pedido)) return ResultadoRota::Unhandled;
    // Refused before a byte of it is read; the connection closes with the body unread.
    Aplicar(RespostaTexto(413, "Payload Too Large"), resposta);
  } else {
    // Routes reached here get an empty body: GETs, and any body announced to a route that does not
    // read one, is dropped unread.
    Aplicar(rotas.Atender(ParaPedido(pedido, {})), resposta);
  }
  // A body left unread would be taken for the next request on this connection.
  if (AnunciaCorpo(pedido)) resposta.set_header("Connection", "close");
  return ResultadoRota::Handled;
}

// The body is kept up to the limit; past it the reading stops, and the connection closes with
// the rest unread.
void LerCorpoEAtender(const Roteador& rotas, const httplib::Request& pedido,
                      httplib::Response& resposta, const httplib::ContentReader& leitor) {
  std::string corpo;
  bool excedeu = false;
  // Returning false stops the library's reading. Example: with 900 bytes kept, a 200-byte chunk
  // and a limit of 1,000, excedeu is set and the kept bytes are released.
  bool lido = leitor([&](const char* dados, std::size_t tamanho) {
    excedeu = corpo.size() + tamanho > kTamanhoMaximoCorpo;
    if (excedeu) {
      std::string().swap(corpo);
      return false;
    }
    corpo.append(dados, tamanho);
    return true;
  });
  // A 413 already on the response is answered the same way; the library's own length limit, set in
  // Configurar, is what can leave one there.
  if (excedeu || resposta.status == 413) {
    Aplicar(RespostaTexto(413, "Payload Too Large"), resposta);
    resposta.set_header("Connection", "close");
  } else if (!lido) {
    Aplicar(RespostaTexto(400, "Bad Request"), resposta);
  } else {
    Aplicar(rotas.Atender(ParaPedido(pedido, std::move(corpo))), resposta);
  }
}

// A client that asks before sending its body gets a refusal before it sends it.
int ResponderAntesDoCorpo(const Roteador& rotas, const RotasLidas& rotasLidas,
                          const httplib::Request& pedido, httplib::Response& resposta) {
  // Returning 100 lets the client send its body; any other status is sent at once as the final
  // answer.
  if (LeCorpo(rotasLidas, pedido) && !TamanhoInvalido(pedido)) {
    if (!CorpoAnunciadoExcede(pedido)) return 100;
    Aplicar(RespostaTexto(413, "Payload Too Large"), resposta);
  } else {
    // Here either the length is invalid or the route reads no body, so Encaminhar always answers
    // the request itself, and its status is returned.
    Encaminhar(rotas, rotasLidas, pedido, resposta);
  }
  return resposta.status;
}

// Only POST, PUT, PATCH and DELETE are bound; any other method registers no reader handler.
void RegistrarLeitura(httplib::Server& servidor, const std::string& metodo,
                      const std::string& caminho,
                      httplib::Server::HandlerWithContentReader tratador) {
  std::string padrao = EscaparRegex(caminho);
  if (metodo == "POST") servidor.Post(padrao, std::move(tratador));
  if (metodo == "PUT") servidor.Put(padrao, std::move(tratador));
  if (metodo == "PATCH") servidor.Patch(padrao, std::move(tratador));
  if (metodo == "DELETE") servidor.Delete(padrao, std::move(tratador));
}

void Configurar(ServidorHttp::Escuta& escuta) {
  httplib::Server& servidor = escuta.servidor;
  // Connections beyond kConexoesSimultaneas wait in FilaDeConexoes for a free worker.
  servidor.new_task_queue = [] { return new FilaDeConexoes(kConexoesSimultaneas); };
  // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second service bind the
  // same port without an error, and the port-in-use failure would never be seen.
  servidor.set_socket_options([&escuta](socket_t socket) {
    int sim = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    escuta.socketEscuta = socket;
  });
  servidor.set_tcp_nodelay(true);
  // The library's own limit matches kTamanhoMaximoCorpo, so a body it reads by itself stops at the
  // same size.
  servidor.set_payload_max_length(kTamanhoMaximoCorpo);
  servidor.set_default_headers(CabecalhosCors());
}

}  // namespace

ServidorHttp::ServidorHttp(std::filesystem::path pastaSwaggerUi)
    : pastaSwaggerUi_(std::move(pastaSwaggerUi)) {}

// Stops the listen and joins its thread before the routes it reads are destroyed.
ServidorHttp::~ServidorHttp() {
  Parar();
}

std::filesystem::path ServidorHttp::PastaSwaggerUiPadrao() {
  // The folder "swagger-ui" beside the executable.
  return CaminhoExecutavel().parent_path() / "swagger-ui";
}

void ServidorHttp::Registrar(const std::string& metodo, const std::string& caminho,
                             TratadorHttp tratador,
                             std::optional<OperacaoDocumentada> documentacao) {
  rotas_.Registrar(metodo, caminho, std::move(tratador), std::move(documentacao));
}

void ServidorHttp::DefinirCaminhoBase(std::string caminho) {
  rotas_.DefinirCaminhoBase(std::move(caminho));
}

// Built on each request, so routes registered after the documentation still appear in it.
std::string ServidorHttp::DocumentoApi() const {
  return GerarDocumentoSwagger({"ServiceTarvex", VersaoExecutavel()}, rotas_.CaminhoBase(),
                               rotas_.Documentadas());
}

void ServidorHttp::AdicionarDocumentacao() {
  // Registered as "/swagger/doc/html"; the page loads its document from kCaminhoDocumento and its
  // files from kPastaDocumentacao.
  Registrar("GET", std::string(kPastaDocumentacao) + "html",
            [](const PedidoHttp&, RespostaHttp& r) {
              r.Responder(200, PaginaSwaggerUi(kPastaDocumentacao, kCaminhoDocumento),
                          "text/html; charset=utf-8");
            });
  Registrar("GET", kCaminhoDocumento, [this](const PedidoHttp&, RespostaHttp& r) {
    r.Responder(200, DocumentoApi(), "application/json");
  });
  for (const ArquivoSwaggerUi& arquivo : kArquivosSwaggerUi) {
    // The path is fixed when the route is registered; the file itself is read on each request.
    std::filesystem::path caminho = pastaSwaggerUi_ / arquivo.Nome;
    Registrar("GET", kPastaDocumentacao + std::string(arquivo.Nome),
              [caminho, tipo = arquivo.Tipo](const PedidoHttp&, RespostaHttp& r) {
                ServirArquivo(caminho, tipo, r);
              });
  }
}

void ServidorHttp::Escutar(int porta) {
  // Checked before anything is stopped: a port out of range throws and leaves the current listen
  // running.
  if (porta <= 0 || porta > 65535) {
    throw std::invalid_argument("Porta inválida para o servidor HTTP: " + std::to_string(porta));
  }
  std::lock_guard trava(ciclo_);
  // Stopped before the new bind, so a restart on the same port finds the port free. If the bind
  // then fails, nothing listens.
  PararSemTrava();
  auto escuta = std::make_unique<Escuta>();
  Escuta& atual = *escuta;
  Configurar(atual);
  // Routes with a body are taken from rotas_ at this point: such a route registered after Escutar
  // gets no reader handler until the next Escutar.
  for (const auto& [metodo, caminho] : rotas_.RotasComCorpo()) {
    atual.rotasLidas.insert(ChaveRota(metodo, caminho));
    RegistrarLeitura(atual.servidor, metodo, caminho,
                     [this](const httplib::Request& pedido, httplib::Response& resposta,
                            const httplib::ContentReader& leitor) {
                       LerCorpoEAtender(rotas_, pedido, resposta, leitor);
                     });
  }
  atual.servidor.set_expect_100_continue_handler(
      [this, &atual](const httplib::Request& pedido, httplib::Response& resposta) {
        return ResponderAntesDoCorpo(rotas_, atual.rotasLidas, pedido, resposta);
      });
  atual.servidor.set_pre_routing_handler(
      [this, &atual](const httplib::Request& pedido, httplib::Response& resposta) {
        return Encaminhar(rotas_, atual.rotasLidas, pedido, resposta);
      });
  // Binds on every IPv4 interface; any bind failure is reported as ErroPortaEmUso.
  if (!atual.servidor.bind_to_port("0.0.0.0", porta)) throw ErroPortaEmUso(porta);
  // The library listens with a queue of 5; a burst of clients past it would wait a second for
  // their connection to be retried.
  ::listen(atual.socketEscuta, SOMAXCONN);
  // The handlers hold `atual` by reference; moving the unique_ptr into escuta_ leaves the Escuta
  // where it is, so the reference stays valid.
  atual.fio = std::thread([&atual] {
    atual.servidor.listen_after_bind();
    atual.terminou = true;
  });
  // The library's stop() acts only once the serving loop has begun; wait for it, so a stop
  // that follows at once is never lost.
  while (!atual.servidor.is_running() && !atual.terminou) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stored only after the loop is running; when an exception is thrown earlier, the local
  // unique_ptr destroys the new Escuta.
  escuta_ = std::move(escuta);
  portaEscutada_ = porta;
}

void ServidorHttp::Parar() {
  std::lock_guard trava(ciclo_);
  PararSemTrava();
}

void ServidorHttp::PararSemTrava() {
  if (!escuta_) return;
  // stop() ends the serving loop, join() waits for the thread, and only then is the Escuta freed,
  // since the thread still uses it until it returns.
  portaEscutada_ = 0;
  escuta_->servidor.stop();
  escuta_->fio.join();
  escuta_.reset();
}

namespace {

// Holds the API's handlers between DefinirTratadoresApi and the next StartServer; readers take a
// copy.
Registro<TratadoresApi> TratadoresDaApi;

TipoDocumentado TipoPesoResponse() {
  return {"TPesoResponse", {{"Peso", TipoJson::Real}}};
}

TipoDocumentado TipoBalancaResponse() {
  return TBalancaResponse::Tipo();
}

TipoDocumentado TipoWebhookResponse() {
  return TWebhookResponse::Tipo();
}

TipoDocumentado TipoServiceResponse() {
  return TServiceResponse::Tipo();
}

TipoDocumentado TipoPrecoKgRequest() {
  return {"TPrecoKgRequest", {{"precoKg", TipoJson::Real}}};
}

TipoDocumentado TipoComandoRequest() {
  return {"TComandoRequest", {{"comando", TipoJson::Texto}}};
}

TipoDocumentado TipoEnvioResponse() {
  return {"TEnvioResponse", {{"enviado", TipoJson::Logico}}};
}

TipoDocumentado TipoErroResponse() {
  return {"TErroResponse", {{"erro", TipoJson::Texto}}};
}

struct RotaDaApi {
  const char* Metodo;
  const char* Caminho;
  TratadorHttp Tratador;
  OperacaoDocumentada Operacao;
};

// Each entry pairs a handler with its Swagger text; InitializeAPIs skips any entry whose handler
// is empty.
std::vector<RotaDaApi> RotasDaApi(const TratadoresApi& t) {
  const TipoDocumentado peso = TipoPesoResponse(), balanca = TipoBalancaResponse(),
                        webhook = TipoWebhookResponse(), service = TipoServiceResponse(),
                        envio = TipoEnvioResponse(), erro = TipoErroResponse();
  return {
      {"GET",
       "/api/v1/peso",
       t.GetPeso,
       {"Balança",
        "Obter Peso",
        "Retorna o peso lido da balança",
        std::nullopt,
        {{200, "Peso retornado com sucesso", peso}, {500, "Erro interno ao ler o peso", {}}}}},
      {"GET",
       "/api/v1/balanca",
       t.GetBalanca,
       {"Balança",
        "Obter Cadastro Balança",
        "Retorna o cadastro da balança",
        std::nullopt,
        {{200, "Cadastro da balança retornado com sucesso", balanca},
         {500, "Erro interno ao ler cadastro da balança", {}}}}},
      {"GET",
       "/api/v1/webhook",
       t.GetWebhook,
       {"Webhook",
        "Obter Cadastro WebHook",
        "Retorna o cadastro do WebHook",
        std::nullopt,
        {{200, "Cadastro do WebHook retornado com sucesso", webhook},
         {500, "Erro interno ao ler cadastro do WebHook", {}}}}},
      {"GET",
       "/api/v1/service",
       t.GetService,
       {"Service",
        "Obter Cadastro Service",
        "Retorna o cadastro do Service",
        std::nullopt,
        {{200, "Cadastro do Service retornado com sucesso", service},
         {500, "Erro interno ao ler cadastro do Service", {}}}}},
      {"POST",
       "/api/v1/balanca",
       t.CadastrarBalanca,
       {"Balança",
        "Cadastrar Balança",
        "Registra uma nova balança no sistema",
        ParametroCorpo{"Balanca data", "Dados para configurar o Balança", balanca},
        {{201, "Balança cadastrada com sucesso", balanca},
         {400, "Erro nos dados enviados", {}},
         {500, "Internal Server Error", {}}}}},
      {"POST",
       "/api/v1/webhook",
       t.CadastrarWebhook,
       {"Webhook",
        "Cadastrar WebHook",
        "Registra dados de acesso ao WebHook",
        ParametroCorpo{"Webhook data", "Dados para configurar o Webhook", webhook},
        {{201, "Webhook configurado com sucesso", {}}, {400, "Erro ao configurar o webhook", {}}}}},
      {"POST",
       "/api/v1/service",
       t.CadastrarService,
       {"Service",
        "Configurar Service",
        "Configuração do serviço",
        ParametroCorpo{"Service data", "Dados para configuração do serviço", service},
        {{201, "Serviço configurado com sucesso", {}}, {400, "Erro ao configurar o serviço", {}}}}},
      {"POST",
       "/api/v1/balanca/preco",
       t.EnviarPrecoKg,
       {"Balança",
        "Enviar Preço/Kg",
        "Mostra o preço por quilo no visor da balança (modelos que o recebem: Toledo). O preço vai "
        "em centésimos, até 9999.99; a balança confirma com ACK",
        ParametroCorpo{"Preco data", "Preço por quilo, como {\"precoKg\": 12.5}",
                       TipoPrecoKgRequest()},
        {{200, "Preço enviado e confirmado pela balança", envio},
         {400, "Corpo inválido, ou preço negativo ou acima de 9999.99", erro},
         {409, "O modelo da balança não recebe preço", erro},
         {502, "A balança recusou o preço", erro},
         {503, "Não foi possível conectar à balança", erro},
         {504, "A balança não respondeu", erro}}}},
      {"POST",
       "/api/v1/balanca/comando",
       t.EnviarComando,
       {"Balança",
        "Enviar Comando",
        "Envia um comando de operador à balança: AtivarTara, DesativarTara, ZerarDispositivo, "
        "LigarDisplay ou DesligarDisplay (modelos que os recebem: Toledo). A balança alterna "
        "tara e visor e não responde aos comandos",
        ParametroCorpo{"Comando data", "Comando, como {\"comando\": \"AtivarTara\"}",
                       TipoComandoRequest()},
        {{200, "Comando enviado", envio},
         {400, "Corpo inválido ou comando desconhecido", erro},
         {409, "O modelo da balança não recebe comandos", erro},
         {503, "Não foi possível conectar à balança", erro}}}},
  };
}

// A banner of 62-character lines, so the failure stands out in the log.
void EscreverFalhaPortaEmUso(int porta) {
  const std::string asteriscos(62, '*');
  GravarLog(asteriscos);
  GravarLog("********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********");
  GravarLog(std::string(62, '='));
  GravarLog("Falha ao iniciar o servidor: a porta " + std::to_string(porta) +
            " já está em uso. O serviço será encerrado. Para solucionar, altere a porta nas "
            "configurações ou finalize o processo que está ocupando essa porta e tente novamente.");
  GravarLog(asteriscos);
}

// Exceptions from Finalizar are swallowed so the exit always happens. _Exit runs no destructors
// and flushes nothing, so fflush(nullptr) writes out every open C stream first.
[[noreturn]] void EncerrarPorPortaEmUso(int porta) {
  EscreverFalhaPortaEmUso(porta);
  try {
    Finalizar();
  } catch (...) {
  }
  std::fflush(nullptr);
  // Exit code 1, not 0: a supervisor decides on restarts by it.
  std::_Exit(1);
}

void DesligarServidor(ServidorHttp& servidor, int porta) {
  servidor.Parar();
  // The port <= 0 is recorded as the running port, so VerificarPortaServidor stops calling
  // IniciarServidor while the configuration keeps that value.
  PortaServRun = porta;
  PortaServAlterada = false;
  GravarLog("Servidor HTTP desligado: a porta " + std::to_string(porta) +
            " não é válida e nenhuma porta será escutada.");
}

}  // namespace

void DefinirTratadoresApi(TratadoresApi tratadores) {
  TratadoresDaApi.Definir(std::move(tratadores));
}

TratadoresApi TratadoresApiDefinidos() {
  return TratadoresDaApi.Copia();
}

void InitializeAPIs(ServidorHttp& servidor, const TratadoresApi& tratadores) {
  servidor.AdicionarDocumentacao();
  servidor.Registrar("GET", "/test", ResponderTeste);
  // ParamUpdate is optional; with no handler, the route is not registered.
  if (tratadores.ParamUpdate) servidor.Registrar("GET", "/paramupdate", tratadores.ParamUpdate);
  // Routes registered before this call, the documentation and "/test" included, are registered
  // before the API's base path is set.
  servidor.DefinirCaminhoBase(kCaminhoBaseApi);
  for (RotaDaApi& rota : RotasDaApi(tratadores)) {
    if (!rota.Tratador) continue;
    servidor.Registrar(rota.Metodo, rota.Caminho, std::move(rota.Tratador),
                       std::move(rota.Operacao));
  }
}

void StartServer(int porta) {
  auto servidor = ServidorHTTP.Obter();
  // The shared server is created once; later calls reuse it and its routes.
  if (!servidor) {
    servidor = std::make_shared<ServidorHttp>();
    ServidorHTTP.Definir(servidor);
  }
  // A port <= 0 leaves the server created but with no routes and no listen.
  if (porta <= 0) return;
  InitializeAPIs(*servidor, TratadoresApiDefinidos());
  IniciarServidor(porta);
}

void StopServer() {
  if (auto servidor = ServidorHTTP.Obter()) servidor->Parar();
}

void IniciarServidor(int porta) {
  auto servidor = ServidorHTTP.Obter();
  if (!servidor) return;
  try {
    // Example: port 0 stops any listen and records 0. Port 70000 throws invalid_argument in
    // Escutar, which is logged with its type name; the current listen and PortaServRun stay as
    // they were.
    if (porta <= 0) {
      DesligarServidor(*servidor, porta);
      return;
    }
    servidor->Escutar(porta);
    // Updated only after Escutar returns, so a failed start leaves the port that is actually
    // served.
    PortaServRun = porta;
    PortaServAlterada = false;
  } catch (const ErroPortaEmUso& erro) {
    // A port already taken ends the process with exit code 1 and does not return.
    EncerrarPorPortaEmUso(erro.Porta());
  } catch (const std::exception& erro) {
    GravarLog(std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

void VerificarPortaServidor() {
  int porta = ConfigService.Copia().Porta;
  // Example: a configured port of 8080 with PortaServRun 9000 restarts the listen on 8080; when
  // both are equal nothing is done.
  if (porta != PortaServRun) IniciarServidor(porta);
}

}  // namespace tarvex
