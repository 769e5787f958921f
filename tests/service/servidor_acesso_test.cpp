/*
 * Tests of ServidorHttp's access rules: a bearer token that guards every route except the API
 * document pages, a lockout after repeated wrong tokens, listening only on the configured address,
 * and TLS from certificate and key files. The fixtures register routes with counting handlers,
 * listen on a port from PortaLivre and stop the server in TearDown. Tests talk to the server
 * through httplib clients, or send raw bytes through TrocarBruto when a request must carry headers
 * a client would not build. The HTTPS test changes the shared test context's webhook options and
 * puts them back at its end.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "service/api/rotas_api.h"
#include "service/aplicacao/server_initializer.h"
#include "service/nucleo/config.h"
#include "service/saidas/webhook_service.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The token the server asks for; the raw requests below spell it out, and the last of them drops
// its final letter.
constexpr const char* kToken = "s3gr3d0-da-loja";

// The API's routes on a server that asks for a token.
class ServidorComToken : public ::testing::Test {
 protected:
  // The API's routes come first, then two handlers that count calls: atendidos shows whether a
  // request reached any handler, which a refused request must never do.
  void SetUp() override {
    InitializeAPIs(servidor, TratadoresApi{});
    servidor.Registrar("GET", "/api/v1/peso", [this](const PedidoHttp&, RespostaHttp& r) {
      ++atendidos;
      r.Responder(200, "{\"peso\":1.5}", "application/json");
    });
    servidor.Registrar("POST", "/eco", [this](const PedidoHttp& p, RespostaHttp& r) {
      ++atendidos;
      r.Responder(200, p.Corpo);
    });
    porta = teste::PortaLivre();
    // No certificate is given, so this listen speaks the plain HTTP that httplib::Client uses
    // below.
    servidor.Escutar(ConfiguracaoEscuta{.Porta = porta, .Token = kToken});
  }
  void TearDown() override { servidor.Parar(); }

  httplib::Headers ComToken() const { return {{"Authorization", std::string("Bearer ") + kToken}}; }

  ServidorHttp servidor;
  int porta = 0;
  std::atomic<int> atendidos{0};

  // A new client for each call, with a 10 s read timeout.
  httplib::Client Cliente() const {
    httplib::Client c("127.0.0.1", porta);
    c.set_read_timeout(10s);
    return c;
  }
};

TEST_F(ServidorComToken, CadaRotaPedeOTokenMenosADocumentacao) {
  auto c = Cliente();
  struct Caso {
    const char* metodo;
    const char* caminho;
    int comToken;
  };
  // comToken is the status once the token is sent; 404 for an unknown path and 405 for POST on
  // /test show that the token is checked before the route is matched, since without it all five
  // give 401.
  const Caso casos[] = {
      {"GET", "/test", 200},       {"GET", "/api/v1/peso", 200}, {"POST", "/eco", 200},
      {"GET", "/nao/existe", 404}, {"POST", "/test", 405},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.metodo) + " " + caso.caminho);
    const bool post = std::string(caso.metodo) == "POST";
    auto sem = post ? c.Post(caso.caminho, "{\"a\":1}", "application/json") : c.Get(caso.caminho);
    ASSERT_TRUE(sem);
    EXPECT_EQ(sem->status, 401);
    EXPECT_EQ(sem->get_header_value("WWW-Authenticate"), "Bearer");
    EXPECT_EQ(sem->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(atendidos, 0) << "nothing runs without the token";
    // The right token also clears the address's count of wrong ones.
    auto com = post ? c.Post(caso.caminho, ComToken(), "{\"a\":1}", "application/json")
                    : c.Get(caso.caminho, ComToken());
    ASSERT_TRUE(com);
    EXPECT_EQ(com->status, caso.comToken);
    // The token-bearing request did run the handler for /api/v1/peso and /eco, so the count is
    // reset before the next case checks for zero.
    atendidos = 0;
  }
  // The documentation pages answer 200 without any Authorization header.
  for (const char* livre : {"/swagger/doc/html", "/swagger/doc/json"}) {
    auto r = c.Get(livre);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << livre;
  }
  // The CORS preflight is answered 204 without the token.
  auto preflight = teste::TrocarBruto(
      porta, "OPTIONS /api/v1/peso HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(preflight.starts_with("HTTP/1.1 204")) << preflight;
}

TEST_F(ServidorComToken, MalformadoOuRepetidoEhRecusado) {
  // Four refused headers: the Basic scheme, Bearer with no value, the right token sent twice, and
  // the token missing its last letter.
  for (const char* pedido :
       {"GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Basic "
        "czNncjNkMA==\r\n\r\n",
        "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer\r\n\r\n",
        "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
        "s3gr3d0-da-loja\r\n"
        "Authorization: Bearer s3gr3d0-da-loja\r\n\r\n",
        "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthorization: Bearer "
        "s3gr3d0-da-loj\r\n\r\n"}) {
    // Waits at most 1 s without a byte, instead of the 3 s default.
    auto r = teste::TrocarBruto(porta, pedido, 1s);
    EXPECT_TRUE(r.starts_with("HTTP/1.1 401")) << pedido << "\n" << r;
  }
}

TEST_F(ServidorComToken, DocumentoDeclaraOEsquemaParaOAuthorize) {
  auto r = Cliente().Get("/swagger/doc/json");
  ASSERT_TRUE(r);
  const auto documento = nlohmann::json::parse(r->body);
  ASSERT_TRUE(documento.contains("securityDefinitions")) << r->body.substr(0, 300);
  EXPECT_EQ(documento["securityDefinitions"]["Bearer"]["type"], "apiKey");
  EXPECT_EQ(documento["securityDefinitions"]["Bearer"]["in"], "header");
  EXPECT_EQ(documento["securityDefinitions"]["Bearer"]["name"], "Authorization");
  // The global requirement names the Bearer scheme with an empty scope list.
  EXPECT_EQ(documento["security"], nlohmann::json::parse(R"([{"Bearer":[]}])"));
  // The document itself is served without the token, and says so.
  EXPECT_EQ(documento["paths"]["/swagger/doc/json"]["get"]["security"], nlohmann::json::array());
  // /test has no entry of its own, so the global requirement applies to it; only the document
  // route opts out with an empty array.
  EXPECT_FALSE(documento["paths"]["/test"]["get"].contains("security"));

  // A server that never listens with a token declares no scheme at all.
  ServidorHttp aberto;
  InitializeAPIs(aberto, TratadoresApi{});
  EXPECT_FALSE(nlohmann::json::parse(aberto.DocumentoApi()).contains("securityDefinitions"))
      << "an open API declares no scheme";
}

// The document is kept between requests, and must still follow a route registered later and a
// listen that starts or stops asking for the token.
TEST(DocumentoDaApi, SegueRotaRegistradaDepoisEOTokenDaEscuta) {
  ServidorHttp servidor;
  InitializeAPIs(servidor, TratadoresApi{});
  const auto documento = [&] { return nlohmann::json::parse(servidor.DocumentoApi()); };
  EXPECT_FALSE(documento().contains("securityDefinitions"));
  EXPECT_FALSE(documento()["paths"].contains("/rota/nova"));

  // Registered after the document was already produced above; the next check shows the document is
  // built again with the new route.
  servidor.Registrar(
      "GET", "/rota/nova", [](const PedidoHttp&, RespostaHttp&) {},
      OperacaoDocumentada{"Teste",
                          "Nova",
                          "Registrada depois",
                          std::nullopt,
                          {{200, "Retornado com sucesso", std::nullopt}}});
  EXPECT_TRUE(documento()["paths"].contains("/rota/nova"));

  ConfiguracaoEscuta escuta;
  escuta.Porta = teste::PortaLivre();
  escuta.Endereco = "127.0.0.1";
  escuta.Token = "s3gr3d0";
  servidor.Escutar(escuta);
  EXPECT_TRUE(documento().contains("securityDefinitions"));
  servidor.Parar();
  EXPECT_FALSE(documento().contains("securityDefinitions"));
}

// The sixth request carries the right token but still gets 429 with Retry-After 60, so once the
// limit is reached a correct token no longer clears the count.
TEST_F(ServidorComToken, DepoisDoQuintoTokenErrado429PorUmMinuto) {
  auto c = Cliente();
  for (int i = 1; i <= 5; ++i) {
    auto r = c.Get("/api/v1/peso", {{"Authorization", "Bearer chute" + std::to_string(i)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << i;
  }
  auto r = c.Get("/api/v1/peso", ComToken());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(r->get_header_value("Retry-After"), "60");
  EXPECT_EQ(atendidos, 0);
  // The page stays open, so the user can still read what the API offers.
  auto pagina = c.Get("/swagger/doc/html");
  ASSERT_TRUE(pagina);
  EXPECT_EQ(pagina->status, 200);
}

TEST(ServidorEndereco, EscutaSoNoEnderecoConfigurado) {
  ServidorHttp servidor;
  servidor.Registrar("GET", "/test", [](const PedidoHttp&, RespostaHttp& r) { r.Corpo = "ok"; });
  const int porta = teste::PortaLivre();
  servidor.Escutar(ConfiguracaoEscuta{.Porta = porta, .Endereco = "127.0.0.2"});
  httplib::Client pelo2("127.0.0.2", porta);
  auto r = pelo2.Get("/test");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "ok");
  EXPECT_FALSE(teste::AceitaConexao(porta)) << "127.0.0.1 is another interface";
  servidor.Parar();

  // A host name, an octet above 255, and a well-formed address the test expects no interface to
  // hold; each must throw ErroEscuta naming the address and leave the server not listening.
  for (const char* endereco : {"maquina-da-loja", "300.1.1.1", "192.0.2.77"}) {
    try {
      servidor.Escutar(ConfiguracaoEscuta{.Porta = porta, .Endereco = endereco});
      ADD_FAILURE() << endereco << " should not be listened on";
    } catch (const ErroEscuta& erro) {
      EXPECT_NE(std::string(erro.what()).find(endereco), std::string::npos) << erro.what();
    }
    EXPECT_FALSE(servidor.Escutando());
  }
}

class ServidorHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh certificate and key for each test, written into the temporary folder.
    teste::GerarCertificado(certificado, chave);
    servidor.Registrar("GET", "/test", [](const PedidoHttp&, RespostaHttp& r) { r.Corpo = "ok"; });
    servidor.Registrar("POST", "/webhook/TesteAPI", [this](const PedidoHttp&, RespostaHttp& r) {
      ++recebidos;
      r.Responder(200, "{}", "application/json");
    });
    porta = teste::PortaLivre();
  }
  void TearDown() override { servidor.Parar(); }

  ConfiguracaoEscuta Tls() const {
    return {.Porta = porta, .Certificado = certificado.string(), .Chave = chave.string()};
  }

  // pasta must be declared before certificado and chave, whose initializers use it.
  teste::PastaTemporaria pasta;
  const std::filesystem::path certificado = pasta / "cert.pem";
  const std::filesystem::path chave = pasta / "chave.pem";
  ServidorHttp servidor;
  int porta = 0;
  std::atomic<int> recebidos{0};
};

TEST_F(ServidorHttps, SoHttpsComOCertificadoConfigurado) {
  servidor.Escutar(Tls());
  // The client verifies the server against the generated certificate as its only trusted
  // authority.
  httplib::SSLClient seguro("127.0.0.1", porta);
  seguro.set_ca_cert_path(certificado.c_str());
  seguro.enable_server_certificate_verification(true);
  auto r = seguro.Get("/test");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->body, "ok");

  // A plain request on the TLS port must get neither a 200 nor the body.
  const std::string claro =
      teste::TrocarBruto(porta, "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 2s);
  EXPECT_EQ(claro.find("HTTP/1.1 200"), std::string::npos) << "plain HTTP is not answered";
  EXPECT_EQ(claro.find("ok"), std::string::npos);

  // The webhook client reaches it too, trusting the certificate's file.
  OpcoesClienteWebhook opcoes = teste::ContextoDoTeste().OpcoesWebhook.Copia();
  // The shared context's options are copied and only the trust file is changed, so the webhook
  // client accepts the self-signed certificate.
  opcoes.certificadosConfiaveis = certificado.string();
  teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
  EXPECT_TRUE(EnviarParaAPI(teste::ContextoDoTeste(), "TesteAPI",
                            "https://127.0.0.1:" + std::to_string(porta) + "/webhook", "TesteAPI",
                            std::nullopt));
  // Exactly one delivery reached the handler.
  EXPECT_EQ(recebidos, 1);
  // Back to default options, since the context is shared with other tests.
  teste::ContextoDoTeste().OpcoesWebhook.Definir({});
}

TEST_F(ServidorHttps, ArquivosQueNaoServemNaoAbremAPortaEmClaro) {
  const auto outro = pasta / "outro.pem";
  const auto outraChave = pasta / "outra_chave.pem";
  teste::GerarCertificado(outro, outraChave);
  teste::GravarArquivo(pasta / "lixo.pem", "isto nao e um certificado\n");
  struct Caso {
    std::string certificado, chave, citado;
  };
  // Missing certificate, missing key, a file that is no certificate, and a key from another pair;
  // citado is the file name the error must mention.
  const Caso casos[] = {
      {(pasta / "falta.pem").string(), chave.string(), "falta.pem"},
      {certificado.string(), (pasta / "falta_chave.pem").string(), "falta_chave.pem"},
      {(pasta / "lixo.pem").string(), chave.string(), "lixo.pem"},
      {certificado.string(), outraChave.string(), "outra_chave.pem"},
  };
  for (const Caso& caso : casos) {
    try {
      servidor.Escutar({.Porta = porta, .Certificado = caso.certificado, .Chave = caso.chave});
      ADD_FAILURE() << caso.citado;
    } catch (const ErroEscuta& erro) {
      EXPECT_NE(std::string(erro.what()).find(caso.citado), std::string::npos) << erro.what();
    }
    EXPECT_FALSE(servidor.Escutando());
    // A failed TLS setup leaves the port closed rather than falling back to plain HTTP.
    EXPECT_FALSE(teste::AceitaConexao(porta));
  }
}

}  // namespace
}  // namespace tarvex
