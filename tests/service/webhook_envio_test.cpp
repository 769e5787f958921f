/*
 * Sends weights, statuses and API probes through EnviarPeso, EnviarStatus and TestarAPI to a
 * loopback receiver, and compares the request the receiver got byte for byte. The checks cover
 * JSON member order, escaping and number format, the headers, how the URL and the endpoint join,
 * and how blank or unusable settings are refused. They also cover proxies taken from the
 * environment and HTTPS with a trusted certificate file. Every call reads the shared test context,
 * and several write back into it: Ocupacao, StatusOld and APIOffline. Each case sets what it needs
 * through Alterar before the call.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/service/contexto_teste.h"
#include "tests/service/webhook_apoio.h"

namespace tarvex::teste {
namespace {

using EnvioWebhook = WebhookTeste;
using Strings = std::vector<std::string>;

// One weight send: the arguments to EnviarPeso, the two config flags it reads, and the exact JSON
// body expected.
struct CasoPeso {
  const char* legenda;
  double peso, pesoAnterior;
  std::string ocupacao;
  bool monitorManual, compararAnterior;
  std::string corpo;
};

TEST_F(EnvioWebhook, CorpoDoPesoEOPedidoInteiro) {
  // The id holds a non-ASCII letter, a quote, a slash and a tab, so every case also checks
  // escaping. The quote becomes \", the slash \/ and the tab \t, while ç goes out as raw UTF-8.
  AlterarBalanca([](TConfigBalanca& c) { c.IdBalanca = "Balança \"A\"/1\t"; });
  const std::string inicio =
      R"({"versao":"1.0.0.0","idintegracao":"INT-7","idbalanca":"Balança \"A\"\/1\t",)";
  // 3.025 and -9 are written as given. 0.000001 comes out as 1E-6 while 0.00001 stays in decimal
  // form. An empty ocupacao drops the ocupacaoBalanca member altogether. MonitorarBalancaManual
  // picks "Servico" when true and "Balanca" when false.
  const CasoPeso casos[] = {
      {"balanca ocupada", 12.5, 0, "ocupado", false, true,
       inicio + R"("peso":12.5,"pesoAnterior":0,"compararPesoAnterior":true,)"
                R"("ocupacaoBalanca":"ocupado","monitorarBalanca":"Balanca"})"},
      {"monitor do servico", 3.025, -9, "livre", true, false,
       inicio + R"("peso":3.025,"pesoAnterior":-9,"compararPesoAnterior":false,)"
                R"("ocupacaoBalanca":"livre","monitorarBalanca":"Servico"})"},
      {"sem ocupacao, numeros pequenos", 0.000001, 0.00001, "", false, false,
       inicio + R"("peso":1E-6,"pesoAnterior":0.00001,"compararPesoAnterior":false,)"
                R"("monitorarBalanca":"Balanca"})"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.legenda);
    teste::ContextoDoTeste().ConfigService.Alterar(
        [&](TConfigService& c) { c.MonitorarBalancaManual = caso.monitorManual; });
    // Ocupacao is given a value that no case uses, so the check after the send proves EnviarPeso
    // stored the ocupacao it was given, the empty one included.
    AlterarBalanca([&](TConfigBalanca& c) {
      c.CompararPesoAnterior = caso.compararAnterior;
      c.Ocupacao = "valor anterior";
    });
    // The receiver keeps every request across the cases, so each case counts from where the last
    // one left off.
    const std::size_t antes = receptor_.Quantidade();
    EXPECT_TRUE(EnviarPeso(teste::ContextoDoTeste(), caso.ocupacao, caso.peso, caso.pesoAnterior));
    ASSERT_EQ(receptor_.Quantidade(), antes + 1);
    EXPECT_EQ(receptor_.Recebidas().back().bruto, PedidoEsperado("/peso", caso.corpo));
    EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Ocupacao, caso.ocupacao);
  }
  // One log line per case: each send succeeded on its first attempt, with the receiver's default
  // 200.
  EXPECT_EQ(Log(),
            Strings(3, "Peso enviado com sucesso para API na tentativa 1. Código Retorno: 200"));
}

// A status send first posts an empty body to /TesteAPI and only then sends the status. A 202 from
// the status endpoint counts as success.
TEST_F(EnvioWebhook, StatusVaiDepoisDoTesteComCorpoInteiro) {
  receptor_.Responder("/status", RespostaReceptor{.status = 202, .corpo = "aceito"});
  AlterarBalanca([](TConfigBalanca& c) {
    c.Status = "Conectado";
    c.Ocupacao = "livre";
  });
  // The CR LF and the slashes in the message must come out escaped in the JSON.
  const std::string mensagem = "BALANÇA: Serviço conectado com a porta: /dev/ttyUSB0\r\n";
  EnviarStatus(teste::ContextoDoTeste(), mensagem);

  const auto recebidas = receptor_.Recebidas();
  ASSERT_EQ(recebidas.size(), 2u);
  EXPECT_EQ(recebidas[0].bruto, PedidoEsperado("/TesteAPI", ""));
  EXPECT_EQ(recebidas[1].bruto,
            PedidoEsperado(
                "/status",
                R"({"versao":"1.0.0.0","idintegracao":"INT-7","idbalanca":"BAL-01",)"
                R"("status":"Conectado","ocupacao":"livre",)"
                R"("mensagem":"BALANÇA: Serviço conectado com a porta: \/dev\/ttyUSB0\r\n"})"));
  // A successful notification copies Status into StatusOld.
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld, "Conectado");
  EXPECT_EQ(Log(),
            Strings{"Status enviado com sucesso para API na tentativa 1. Código Retorno: 202"});
}

// Unlike the weight body, the status body keeps the ocupacao member when it is empty.
TEST_F(EnvioWebhook, StatusSemOcupacaoLevaOMembroVazio) {
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Desconectado"; });
  EnviarStatus(teste::ContextoDoTeste(), "");
  ASSERT_EQ(receptor_.Quantidade(), 2u);
  EXPECT_EQ(receptor_.Recebidas()[1].corpo,
            R"({"versao":"1.0.0.0","idintegracao":"INT-7","idbalanca":"BAL-01",)"
            R"("status":"Desconectado","ocupacao":"","mensagem":""})");
}

// An empty token removes the Authorization header from both the probe and the weight send. An
// empty IdIntegracao is still sent, as "".
TEST_F(EnvioWebhook, SemTokenNaoHaAuthorization) {
  AlterarWebhook([](TConfigWebHook& c) {
    c.Token = "";
    c.IdIntegracao = "";
  });
  EXPECT_TRUE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_TRUE(EnviarPeso(teste::ContextoDoTeste(), "livre", 0, 0));
  const auto recebidas = receptor_.Recebidas();
  ASSERT_EQ(recebidas.size(), 2u);
  EXPECT_EQ(recebidas[0].bruto, PedidoEsperado("/TesteAPI", "", ""));
  EXPECT_EQ(recebidas[1].bruto,
            PedidoEsperado("/peso",
                           R"({"versao":"1.0.0.0","idintegracao":"","idbalanca":"BAL-01",)"
                           R"("peso":0,"pesoAnterior":0,"compararPesoAnterior":false,)"
                           R"("ocupacaoBalanca":"livre","monitorarBalanca":"Balanca"})",
                           ""));
}

TEST_F(EnvioWebhook, TokenVaiComoEstaSemCodificacao) {
  // Spaces, plus, slash, percent and non-ASCII characters reach the header unchanged.
  AlterarWebhook([](TConfigWebHook& c) { c.Token = "a b+c/d=%20é"; });
  EXPECT_TRUE(TestarAPI(teste::ContextoDoTeste()));
  ASSERT_EQ(receptor_.Quantidade(), 1u);
  EXPECT_EQ(receptor_.Recebidas()[0].bruto, PedidoEsperado("/TesteAPI", "", "a b+c/d=%20é"));
}

struct CasoEndereco {
  // The substitution replaces only the first "@" in the URL.
  std::string url;  // "@" stands for 127.0.0.1:<porta>
  std::string recurso;
  std::string alvo;
};

TEST_F(EnvioWebhook, EnderecoEORecursoSeJuntam) {
  // A missing scheme becomes http, and the scheme is matched without regard to case. Whitespace
  // around the URL is trimmed. Exactly one slash joins the base and the resource, whichever side
  // brings it, but doubled slashes already in the base stay. A query joins the path with no slash
  // between, and a fragment never reaches the target. A space and ç are percent-encoded from their
  // UTF-8 bytes, so "balança 1" becomes balan%C3%A7a%201.
  const CasoEndereco casos[] = {
      {"@", "peso", "/peso"},
      {"http://@/", "peso", "/peso"},
      {"http://@/api/", "/peso", "/api/peso"},
      {"http://@/api", "peso", "/api/peso"},
      {"http://@/api//", "peso", "/api//peso"},
      {"  @/api\t", "v1/peso?lote=1", "/api/v1/peso?lote=1"},
      {"HTTP://@", "peso", "/peso"},
      {"http://@/api", "?lote=2", "/api?lote=2"},
      {"http://@/api", "#parte", "/api"},
      {"@/api", "pesos/balança 1", "/api/pesos/balan%C3%A7a%201"},
  };
  const std::string hospedeiro = "127.0.0.1:" + std::to_string(receptor_.Porta());
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.url + " + " + caso.recurso);
    std::string url = caso.url;
    url.replace(url.find('@'), 1, hospedeiro);
    AlterarWebhook([&](TConfigWebHook& c) {
      c.URL = url;
      c.EndpointEnvioPeso = caso.recurso;
    });
    const std::size_t antes = receptor_.Quantidade();
    EXPECT_TRUE(EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0));
    ASSERT_EQ(receptor_.Quantidade(), antes + 1);
    EXPECT_EQ(receptor_.Recebidas().back().alvo, caso.alvo);
  }
}

TEST(UnirEndereco, SemEsquemaGanhaHttp) {
  EXPECT_EQ(UnirEndereco("exemplo.com.br", "peso"), "http://exemplo.com.br/peso");
  EXPECT_EQ(UnirEndereco("exemplo.com.br/r?url=http://x", "p"),
            "http://exemplo.com.br/r?url=http://x/p");
  EXPECT_EQ(UnirEndereco("https://exemplo.com.br/", "/peso"), "https://exemplo.com.br/peso");
}

TEST_F(EnvioWebhook, EnderecoOuRecursoEmBrancoNaoEnvia) {
  // A resource of only whitespace counts as blank. EnviarPeso returns false without a request, yet
  // Ocupacao is still stored.
  AlterarWebhook([](TConfigWebHook& c) { c.EndpointEnvioPeso = " \t"; });
  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "ocupado", 5, 0));
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Ocupacao, "ocupado");

  // The status endpoint alone still works.
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Conectado"; });
  // The probe and the status make two requests.
  EnviarStatus(teste::ContextoDoTeste(), "m");
  EXPECT_EQ(receptor_.Quantidade(), 2u);

  // With an empty URL nothing goes out. The status stays unsent, so StatusOld keeps "Conectado"
  // even though Status changed, and the probe fails as well.
  AlterarWebhook([](TConfigWebHook& c) {
    c.URL = "";
    c.EndpointEnvioPeso = "peso";
  });
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Desconectado"; });
  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "", 5, 0));
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Ocupacao, "");
  EnviarStatus(teste::ContextoDoTeste(), "m");
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld, "Conectado");

  AlterarWebhook([](TConfigWebHook& c) { c.URL = "   "; });
  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "livre", 5, 0));

  // The blank settings sent nothing, did not mark the API offline and wrote nothing to the log:
  // the only line is the earlier status success.
  EXPECT_EQ(receptor_.Quantidade(), 2u);
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  EXPECT_EQ(Log(),
            Strings{"Status enviado com sucesso para API na tentativa 1. Código Retorno: 200"});
}

// A line break in the token would let it write headers of its own into the request.
TEST_F(EnvioWebhook, TokenComQuebraDeLinhaERecusado) {
  // The token is refused before any connection. The API is still marked offline, and the log
  // reports the three-attempt failure text.
  AlterarWebhook([](TConfigWebHook& c) { c.Token = "abc\r\nX-Injetado: sim"; });
  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "livre", 5, 0));
  EXPECT_EQ(receptor_.Quantidade(), 0u);
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  const std::string erro = "Token do webhook contém caracteres de controle";
  EXPECT_EQ(
      Log(),
      (Strings{"API(WebHook) está OffLine - URL: " + receptor_.Endereco() + " - Erro: " + erro,
               "Peso não foi enviado para API. Falha após 3 tentativas. Erro: " + erro}));
}

// An unsupported scheme fails the probe without a request. The error names the full joined
// address, /TesteAPI included.
TEST_F(EnvioWebhook, EsquemaDesconhecidoEErroSemPedido) {
  AlterarWebhook([](TConfigWebHook& c) { c.URL = "ftp://127.0.0.1:21"; });
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  EXPECT_EQ(Log(), Strings{"API(WebHook) está OffLine - URL: ftp://127.0.0.1:21 - Erro: Protocolo "
                           "não suportado no endereço: ftp://127.0.0.1:21/TesteAPI"});
}

// The proxy is the machine's, from the environment, as for every other program on it; the
// addresses that no_proxy names go direct. Here the receiver plays the proxy.
TEST_F(EnvioWebhook, ProxyVemDoAmbiente) {
  struct Caso {
    const char* url;
    const char* semProxy;
    std::string alvo;
  };
  const std::string direto = receptor_.Endereco();
  const Caso casos[] = {
      {"http://balanca.exemplo.invalid/api", "", "http://balanca.exemplo.invalid/api/peso"},
      {"http://balanca.exemplo.invalid/api", "outro.exemplo",
       "http://balanca.exemplo.invalid/api/peso"},
      {direto.c_str(), "127.0.0.1", "/peso"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.url + std::string(" sem proxy para ") + caso.semProxy);
    ::setenv("http_proxy", direto.c_str(), 1);
    ::setenv("no_proxy", caso.semProxy, 1);
    AlterarWebhook([&](TConfigWebHook& c) { c.URL = caso.url; });
    const std::size_t antes = receptor_.Quantidade();
    // The variables are cleared straight after the send and before any ASSERT, so a failed case
    // cannot leave a proxy set for the tests after it.
    const bool enviado = EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0);
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
    EXPECT_TRUE(enviado);
    ASSERT_EQ(receptor_.Quantidade(), antes + 1);
    EXPECT_EQ(receptor_.Recebidas().back().alvo, caso.alvo);
  }
}

// With no fixture, this test sets the context itself. Its configs are default, so versao,
// idintegracao and idbalanca go out empty.
TEST(EnvioWebhookSeguro, HttpsComCertificadoConfiavel) {
  ReceptorWebhook receptor(ReceptorWebhook::Transporte::Https);
  PastaTemporaria pasta;
  auto logger = std::make_shared<TLogger>(ldFile, pasta.Caminho().string() + "/", "");
  teste::ContextoDoTeste().LogServico.Definir(logger);
  auto opcoes = OpcoesRapidas();
  // The handshake is slow under the sanitizers, and the connection's limit includes it.
  opcoes.limiteConexao = 3s;
  opcoes.limiteTroca = 3s;
  teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
  TConfigWebHook webhook;
  webhook.URL = receptor.Endereco() + "/";
  webhook.EndpointEnvioPeso = "peso";
  teste::ContextoDoTeste().ConfigWebHook.Definir(webhook);

  // The system's store does not know the receiver's certificate: the send must fail.
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_EQ(receptor.Quantidade(), 0u);

  // certificadosConfiaveis takes the path of a certificate file to trust.
  opcoes.certificadosConfiaveis = receptor.Certificado().string();
  teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
  EXPECT_TRUE(EnviarPeso(teste::ContextoDoTeste(), "livre", 2.5, 0));
  ASSERT_EQ(receptor.Quantidade(), 1u);
  EXPECT_EQ(
      receptor.Recebidas()[0].corpo,
      R"({"versao":"","idintegracao":"","idbalanca":"","peso":2.5,"pesoAnterior":0,)"
      R"("compararPesoAnterior":false,"ocupacaoBalanca":"livre","monitorarBalanca":"Balanca"})");
  logger->Descarregar();
  const auto linhas = Linhas(LerArquivo(logger->ArquivoDoDia()));
  // The failed probe logs the offline line, and the next successful exchange logs the online line
  // before the send's own success line.
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_NE(linhas[0].find("API(WebHook) está OffLine - URL: " + webhook.URL +
                           " - Erro: Certificado do servidor não reconhecido"),
            std::string::npos);
  EXPECT_NE(linhas[1].find("API(WebHook) está Online - URL: " + webhook.URL), std::string::npos);

  // Without a fixture TearDown, the shared context is reset here so later tests start from the
  // defaults.
  teste::ContextoDoTeste().LogServico.Retirar();
  teste::ContextoDoTeste().OpcoesWebhook.Definir({});
  teste::ContextoDoTeste().ConfigWebHook.Definir({});
}

}  // namespace
}  // namespace tarvex::teste
