/*
 * Tests the event stream that ServidorHttp serves from a CentralLeituras hub, with the server
 * running in this test process. The fixture points the shared test context at a temporary log
 * folder and a scale config. Escutar then builds a server on a free port, with the stream, a plain
 * "/test" route and optional TLS. Each test publishes status and weights on the hub and checks
 * what SSE clients (ClienteSse) and Beast WebSocket clients receive. They cover tokens, caps on
 * subscribers and connections, clients that stop reading, HEAD, HTTPS and stopping the server. The
 * hub can be fed before Escutar, since a new subscriber is first sent the hub's current state.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/http/servidor_http.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/service/cliente_sse.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

const char* const kCaminho = "/api/v1/peso/eventos";
// The token passed to Escutar. Its "+", "/" and "=" check that the header and the query string
// compare the same token.
const char* const kToken = "s3gr3d0+da/loja=";
// kToken percent-encoded for a query string, with "+", "/" and "=" written as "%2B", "%2F" and
// "%3D". The stream accepts it in "access_token".
const char* const kTokenNaConsulta = "s3gr3d0%2Bda%2Floja%3D";

// A server with the stream of one hub, short stream limits, and a plain route beside it.
class FluxoDeEventos : public ::testing::Test {
 protected:
  void SetUp() override {
    // ContextoDoTeste() is reached again on every call and outlives the fixture, so SetUp fills it
    // again for each test.
    teste::ContextoDoTeste().NomeServico = "ServiceTarvex";
    teste::ContextoDoTeste().DirLogs = pasta_.Caminho().string() + "/";
    teste::ContextoDoTeste().LogServico.Definir(
        std::make_shared<TLogger>(ldFile, teste::ContextoDoTeste().DirLogs, ""));
    TConfigBalanca b;
    b.MargemToleranciaPesoKG = 0.0029;
    teste::ContextoDoTeste().ConfigBalanca.Definir(b);
  }
  // The server goes first, so its connections and streams end while the logger is still set; the
  // scale config is then put back to its defaults for the next test.
  void TearDown() override {
    servidor_.reset();
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
  }

  // The stuck-client tests pass {60s, 1000ms} instead of these defaults. The keepalive test reads
  // the second value back as a TCP_KEEPIDLE of 1 second.
  void Escutar(const std::string& token = {}, LimitesFluxo fluxo = {200ms, 1000ms},
               bool tls = false) {
    LimitesConexao limites;
    limites.fluxo = fluxo;
    servidor_ = std::make_unique<ServidorHttp>(ServidorHttp::PastaSwaggerUiPadrao(), limites,
                                               &teste::ContextoDoTeste());
    servidor_->RegistrarFluxo(kCaminho, central_);
    // A plain route beside the stream, used to check that the query token works only on the stream
    // and that streams count against the connection cap.
    servidor_->Registrar("GET", "/test",
                         [](const PedidoHttp&, RespostaHttp& r) { r.Corpo = "ok"; });
    porta_ = teste::PortaLivre();
    // maxConexoes_ is read here, so a test must set it before calling Escutar.
    ConfiguracaoEscuta escuta{.Porta = porta_, .Token = token, .MaxConexoes = maxConexoes_};
    // The generated certificate stays in the temporary folder, where SseSobreHttps loads cert.pem
    // as the CA it verifies against.
    if (tls) {
      teste::GerarCertificado(pasta_ / "cert.pem", pasta_ / "chave.pem");
      escuta.Certificado = (pasta_ / "cert.pem").string();
      escuta.Chave = (pasta_ / "chave.pem").string();
    }
    servidor_->Escutar(escuta);
  }

  // A WebSocket client of the stream; the handshake throws when the server refuses it.
  std::unique_ptr<websocket::stream<tcp::socket>> AbrirWebSocket(
      const std::string& alvo = kCaminho) {
    // Only blocking Beast calls are made on these streams, so contexto_ never needs to run.
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(contexto_);
    tcp::endpoint ponto(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(porta_));
    beast::get_lowest_layer(*ws).connect(ponto);
    // A refused upgrade, such as a 401 when the token is missing, makes this throw
    // beast::system_error, which the token test expects.
    ws->handshake("127.0.0.1", alvo);
    return ws;
  }

  static std::string Ler(websocket::stream<tcp::socket>& ws) {
    beast::flat_buffer buffer;
    // Blocks until one whole message arrives, so a test that expects a message it never gets hangs
    // here rather than failing.
    ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
  }

  teste::PastaTemporaria pasta_;
  std::shared_ptr<CentralLeituras> central_ =
      std::make_shared<CentralLeituras>(teste::ContextoDoTeste());
  std::unique_ptr<ServidorHttp> servidor_;
  int porta_ = 0;
  int maxConexoes_ = 0;
  net::io_context contexto_;
};

TEST_F(FluxoDeEventos, SseComEstadoAtualIdsCrescentesEComentario) {
  // Published before the server listens: the client gets this state as soon as it subscribes, as
  // ids 1 and 2.
  central_->PublicarStatus("Conectado");
  central_->PublicarPeso(1.25);
  Escutar();
  teste::ClienteSse cliente(porta_);
  ASSERT_TRUE(cliente.AguardarTexto("data: {\"peso\":1.25,")) << cliente.Recebido();
  const std::string& inicio = cliente.Recebido();
  EXPECT_TRUE(inicio.starts_with("HTTP/1.1 200 OK\r\n")) << inicio;
  EXPECT_NE(inicio.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(inicio.find("Access-Control-Allow-Origin: *"), std::string::npos);
  // The stream has no end, so its response carries no length.
  EXPECT_EQ(inicio.find("Content-Length"), std::string::npos);
  EXPECT_NE(inicio.find("id: 1\nevent: status\ndata: {\"Status\":\"Conectado\"}\n\n"
                        "id: 2\nevent: peso\ndata: {\"peso\":1.25,"),
            std::string::npos)
      << inicio;

  cliente.Esquecer();
  // Repeats the 1.25 the client already has. It gets no id, which is why the -1 that follows is id
  // 3.
  central_->PublicarPeso(1.25);
  central_->PublicarPeso(-1);
  central_->PublicarStatus("Desconectado");
  ASSERT_TRUE(cliente.AguardarTexto("{\"Status\":\"Desconectado\"}")) << cliente.Recebido();
  const std::string& depois = cliente.Recebido();
  const auto codigo = depois.find(
      "id: 3\nevent: peso\ndata: {\"codigo\":-1,\"erro\":\"Peso "
      "inst\\u00E1vel\",\"estavel\":false,");
  ASSERT_NE(codigo, std::string::npos) << depois;
  EXPECT_NE(depois.find("}\n\nid: 4\nevent: status", codigo), std::string::npos) << depois;
  cliente.Esquecer();
  // The default first stream limit of 200ms makes this keep-alive comment arrive well within the
  // wait.
  EXPECT_TRUE(cliente.AguardarTexto("\n: ping\n\n")) << "the keep-alive comment";

  // Other methods are answered as on any route.
  EXPECT_TRUE(teste::TrocarBruto(porta_,
                                 "POST /api/v1/peso/eventos HTTP/1.1\r\nHost: x\r\n"
                                 "Content-Length: 0\r\nConnection: close\r\n\r\n")
                  .starts_with("HTTP/1.1 405"));
}

TEST_F(FluxoDeEventos, WebSocketComMensagensPingEFechamento) {
  central_->PublicarStatus("Conectado");
  Escutar();
  auto ws = AbrirWebSocket();
  EXPECT_EQ(Ler(*ws), R"({"evento":"status","dados":{"Status":"Conectado"}})");
  central_->PublicarPeso(2.5);
  EXPECT_EQ(teste::SemFatos(Ler(*ws)), R"({"evento":"peso","dados":{"peso":2.5}})");

  bool pong = false;
  ws->control_callback([&](websocket::frame_type tipo, beast::string_view) {
    if (tipo == websocket::frame_type::pong) pong = true;
  });
  // Beast calls the control callback only while a read is running, so the loop below publishes
  // weights and reads them until the pong has come, for at most seven rounds.
  ws->ping({});
  // The pong arrives while the next messages are read.
  for (int i = 3; i < 10 && !pong; ++i) {
    central_->PublicarPeso(i);
    EXPECT_EQ(teste::SemFatos(Ler(*ws)),
              R"({"evento":"peso","dados":{"peso":)" + std::to_string(i) + "}}");
  }
  EXPECT_TRUE(pong);

  // The open WebSocket is the hub's only subscriber.
  EXPECT_EQ(central_->Assinantes(), 1u);
  // Returns once the server has answered the close.
  beast::error_code erro;
  ws->close(websocket::close_code::normal, erro);
  EXPECT_FALSE(erro) << erro.message();
  EXPECT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 0; }));
}

TEST_F(FluxoDeEventos, TokenNoCabecalhoOuNaConsultaSoNoFluxo) {
  Escutar(kToken);
  central_->PublicarStatus("Conectado");
  struct Caso {
    const char* nome;
    std::string alvo;
    std::string cabecalhos;
    const char* status;
  };
  const std::string comToken = std::string("Authorization: Bearer ") + kToken + "\r\n";
  // The last case shows that a query token is refused anywhere but the stream, even when it is the
  // right one.
  const Caso casos[] = {
      {"sem token", kCaminho, "", "HTTP/1.1 401"},
      {"no cabeçalho", kCaminho, comToken, "HTTP/1.1 200"},
      {"na consulta", std::string(kCaminho) + "?x=1&access_token=" + kTokenNaConsulta, "",
       "HTTP/1.1 200"},
      {"errado na consulta", std::string(kCaminho) + "?access_token=s3gr3d0", "", "HTTP/1.1 401"},
      // The query stands in for the header only on the stream.
      {"na consulta de outra rota", std::string("/test?access_token=") + kTokenNaConsulta, "",
       "HTTP/1.1 401"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    teste::ClienteSse cliente(porta_, caso.alvo, caso.cabecalhos);
    ASSERT_TRUE(cliente.AguardarTexto("\r\n\r\n")) << cliente.Recebido();
    EXPECT_TRUE(cliente.Recebido().starts_with(caso.status)) << cliente.Recebido();
  }
  // Without the token the WebSocket upgrade is refused as well; the query form at 522 lets it in.
  EXPECT_THROW(AbrirWebSocket(), beast::system_error);
  auto ws = AbrirWebSocket(std::string(kCaminho) + "?access_token=" + kTokenNaConsulta);
  EXPECT_EQ(Ler(*ws), R"({"evento":"status","dados":{"Status":"Conectado"}})");
  // Refusals are logged by the route, never with the token.
  const auto log = [&] {
    return teste::LerArquivo(teste::ContextoDoTeste().LogServico.Obter()->ArquivoDoDia());
  };
  ASSERT_TRUE(
      teste::EsperarAte([&] { return log().find("acesso recusado") != std::string::npos; }));
  // Searching for the bare prefix catches the right token and the wrong one from the cases above,
  // in any form.
  EXPECT_EQ(log().find("s3gr3d0"), std::string::npos) << log();
}

TEST_F(FluxoDeEventos, AlemDe256AssinantesORecusadoRecebe503) {
  // Every client here and its server end are descriptors of this one process, so 256 streams need
  // more than a typical default descriptor limit.
  ElevarLimiteDeArquivos();
  Escutar();
  std::vector<std::unique_ptr<teste::ClienteSse>> clientes;
  for (int i = 0; i < 256; ++i) {
    clientes.push_back(std::make_unique<teste::ClienteSse>(porta_));
    // "retry: 2000" marks a subscription the server has accepted, so each of the 256 counts before
    // the next one opens.
    ASSERT_TRUE(clientes.back()->AguardarTexto("retry: 2000")) << i;
  }
  teste::ClienteSse excedente(porta_);
  ASSERT_TRUE(excedente.AguardarFechamento());
  EXPECT_TRUE(excedente.Recebido().starts_with("HTTP/1.1 503")) << excedente.Recebido();
  EXPECT_NE(excedente.Recebido().find("Retry-After: 5"), std::string::npos);
  EXPECT_EQ(central_->Assinantes(), 256u);

  // Everyone still gets the events, and a place freed is taken again.
  central_->PublicarPeso(7);
  for (auto& cliente : clientes) ASSERT_TRUE(cliente->AguardarTexto("{\"peso\":7,"));
  // Destroying one client frees its place. The new client below is then sent the current weight 7
  // on connecting, with no new publish.
  clientes.pop_back();
  ASSERT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 255; }));
  teste::ClienteSse novo(porta_);
  EXPECT_TRUE(novo.AguardarTexto("{\"peso\":7,")) << novo.Recebido();
}

// Streams are open connections: with the cap taken by them, a new connection is closed at once,
// and a stream that ends gives its place back.
TEST_F(FluxoDeEventos, FluxosContamNoLimiteDeConexoes) {
  maxConexoes_ = 2;
  Escutar();
  const std::string pedido = "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::vector<std::unique_ptr<teste::ClienteSse>> fluxos;
  for (int i = 0; i < 2; ++i) {
    fluxos.push_back(std::make_unique<teste::ClienteSse>(porta_));
    ASSERT_TRUE(fluxos.back()->AguardarTexto("retry: 2000")) << i;
  }
  // With both places held by streams, the raw exchange comes back empty because the server closes
  // the extra connection at once.
  EXPECT_EQ(teste::TrocarBruto(porta_, pedido), "") << "a connection past the cap was served";

  fluxos.pop_back();
  EXPECT_TRUE(teste::EsperarAte([&] {
    return teste::TrocarBruto(porta_, pedido).starts_with("HTTP/1.1 200 OK");
  })) << "the place of the stream that ended is taken again";
}

TEST_F(FluxoDeEventos, QuemParaDeLerEhFechadoSemAtrasarOsOutros) {
  // A first limit of 60s leaves the second, the stuck-client time, as the one that can close the
  // client that does not read.
  Escutar({}, {60s, 1000ms});
  teste::ClienteSse parado(porta_, kCaminho, {}, 1024);
  teste::ClienteSse ativo(porta_);
  ASSERT_TRUE(ativo.AguardarTexto("retry: 2000"));
  ASSERT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 2; }));

  std::atomic<bool> fim{false};
  // Keeps reading the active client in 50 ms waits for a byte that never comes, so its socket
  // never fills while the other one stalls.
  std::thread leitor([&] {
    while (!fim) ativo.AguardarTexto("\x01", 50ms);
  });
  // Weights until the one who does not read is stuck on a write long enough to be closed;
  // the hub and the publisher never wait for it meanwhile.
  double peso = 100000;
  const bool fechado = teste::EsperarAte(
      [&] {
        // Each weight differs from the one before, so each is sent as an event, since an unchanged
        // weight is not.
        for (int i = 0; i < 500; ++i) central_->PublicarPeso(peso += 1.5);
        return central_->Assinantes() == 1;
      },
      60s);
  fim = true;
  leitor.join();
  EXPECT_TRUE(fechado);
  EXPECT_TRUE(parado.AguardarFechamento()) << "the stuck client's connection ends";
  // Published after the stuck client is gone: the active client still gets it, so nothing was lost
  // or stalled for it.
  central_->PublicarPeso(1);
  EXPECT_TRUE(ativo.AguardarTexto("data: {\"peso\":1,")) << "the other one has everything";
}

// The server's end of the connection whose client is on `portaDoCliente`: the server runs in
// this process, so its socket is one of the process's own descriptors.
int SocketDoServidor(int portaDoServidor, int portaDoCliente) {
  // Each name in /proc/self/fd is a descriptor number. Descriptors that are not connected sockets,
  // such as files and the listening socket, fail getsockname or getpeername and are skipped.
  for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entrada.path().filename().string());
    sockaddr_in local{};
    sockaddr_in par{};
    socklen_t tamanhoLocal = sizeof(local);
    socklen_t tamanhoPar = sizeof(par);
    // The match is the server's port on the local side and the client's port on the peer side. The
    // client's own socket is the reverse, so it never matches.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &tamanhoLocal) == 0 &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&par), &tamanhoPar) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == portaDoServidor &&
        ntohs(par.sin_port) == portaDoCliente)
      return fd;
  }
  // No connection with those two ports is open.
  return -1;
}

// The system's buffers take a slow stream's events for minutes before a write would wait: a
// client that reads nothing is closed once it has acknowledged nothing for the stuck-client time,
// long before they fill, and a stream's connection keeps TCP keepalive on.
TEST_F(FluxoDeEventos, QuemNaoLeUmFluxoLentoEhFechadoAntesDeOsBuffersEncherem) {
  Escutar({}, {60s, 1000ms});
  teste::ClienteSse parado(porta_, kCaminho, {}, 1024);
  ASSERT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 1; }));

  const int servidor = SocketDoServidor(porta_, parado.PortaLocal());
  ASSERT_GE(servidor, 0);
  // The hub counts the subscriber a moment before its stream sets its socket up.
  int ligado = 0;
  int ocioso = 0;
  socklen_t tamanho = sizeof(int);
  // Waited for, not read once, because of the moment between counting the subscriber and setting
  // up its socket.
  EXPECT_TRUE(teste::EsperarAte([&] {
    return ::getsockopt(servidor, SOL_SOCKET, SO_KEEPALIVE, &ligado, &tamanho) == 0 && ligado == 1;
  })) << "keepalive on";
  ASSERT_EQ(::getsockopt(servidor, IPPROTO_TCP, TCP_KEEPIDLE, &ocioso, &tamanho), 0);
  EXPECT_EQ(ocioso, 1) << "the stuck-client time, in seconds";

  // One weight every 100 ms, some 50 bytes each: 150 of them hold no more than the server's
  // own send buffer takes.
  double peso = 100000;
  int publicados = 0;
  // The loop ends as soon as the hub drops the subscriber, so at most 150 rounds of 100 ms, about
  // 15 s.
  while (central_->Assinantes() == 1 && publicados < 150) {
    central_->PublicarPeso(peso += 1.5);
    ++publicados;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(central_->Assinantes(), 0u) << publicados << " weights published";
  EXPECT_TRUE(parado.AguardarFechamento());
}

TEST_F(FluxoDeEventos, HeadDoFluxoDizOsCabecalhosSemAssinar) {
  central_->PublicarStatus("Conectado");
  Escutar();
  const std::string resposta =
      teste::TrocarBruto(porta_, std::string("HEAD ") + kCaminho +
                                     " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // A HEAD gets the stream's status and headers and nothing else, and the hub's count stays at
  // zero.
  EXPECT_TRUE(resposta.starts_with("HTTP/1.1 200 OK\r\n")) << resposta;
  EXPECT_NE(resposta.find("\r\nContent-Type: text/event-stream; charset=utf-8\r\n"),
            std::string::npos)
      << resposta;
  EXPECT_EQ(resposta.find("Content-Length"), std::string::npos) << resposta;
  EXPECT_TRUE(resposta.ends_with("\r\n\r\n")) << "no event after the headers: " << resposta;
  EXPECT_EQ(central_->Assinantes(), 0u);
}

TEST_F(FluxoDeEventos, SseSobreHttps) {
  central_->PublicarStatus("Conectado");
  Escutar({}, {200ms, 1000ms}, true);
  httplib::SSLClient cliente("127.0.0.1", porta_);
  cliente.set_ca_cert_path((pasta_ / "cert.pem").c_str());
  cliente.enable_server_certificate_verification(true);
  cliente.set_read_timeout(10s);
  std::string recebido;
  // Publishes only once the HTTPS client is subscribed, so 4.5 is a live event and not part of the
  // state sent on connecting.
  std::thread publicador([&] {
    teste::EsperarAte([&] { return central_->Assinantes() == 1; });
    central_->PublicarPeso(4.5);
  });
  cliente.Get(kCaminho, [&](const char* dados, std::size_t tamanho) {
    recebido.append(dados, tamanho);
    // Returning false once 4.5 has arrived makes httplib stop reading and leave the connection,
    // and the hub then drops the subscriber.
    return recebido.find("{\"peso\":4.5,") == std::string::npos;
  });
  publicador.join();
  EXPECT_NE(recebido.find("data: {\"Status\":\"Conectado\"}\n\n"), std::string::npos) << recebido;
  EXPECT_NE(recebido.find("data: {\"peso\":4.5,"), std::string::npos) << recebido;
  EXPECT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 0; }));
}

TEST_F(FluxoDeEventos, PararOServidorEncerraOsFluxos) {
  Escutar();
  teste::ClienteSse cliente(porta_);
  auto ws = AbrirWebSocket();
  ASSERT_TRUE(cliente.AguardarTexto("retry: 2000"));
  ASSERT_TRUE(teste::EsperarAte([&] { return central_->Assinantes() == 2; }));
  servidor_->Parar();
  // Checked right after Parar, with no wait: stopping the server has already removed both the SSE
  // and the WebSocket subscriber.
  EXPECT_EQ(central_->Assinantes(), 0u);
  EXPECT_TRUE(cliente.AguardarFechamento());
  // Published with no subscriber left on the hub.
  central_->PublicarPeso(5);
}

}  // namespace
}  // namespace tarvex
