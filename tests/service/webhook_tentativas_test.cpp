/*
 * Tests the webhook client's retries, pauses, offline state and time limits against a loopback
 * receiver whose answers each test scripts. A non-2xx answer or a failed attempt leads to three
 * attempts, with a pause after each failed one. A connection failure marks APIOffline, and while
 * it is set a send makes a single attempt. The first exchange after that logs the online line
 * once. Status notifications go out only when the status changed and the /TesteAPI probe answered
 * 2xx. Timings are measured with Cronometrar against the OpcoesRapidas values.
 */
#include <string>
#include <thread>
#include <vector>

#include "tests/service/contexto_teste.h"
#include "tests/service/webhook_apoio.h"

namespace tarvex::teste {
namespace {

using TentativasWebhook = WebhookTeste;
using Strings = std::vector<std::string>;

// The error the client logs when a connection is refused.
const std::string kSemConexao = "Não foi possível conectar ao endereço";

// Three 404s give three identical requests at least 150 ms apart. The whole send lasts at least
// 450 ms, because a pause follows the third failure too. Getting an answer, even a 404, leaves
// APIOffline unset, and the send writes a single summary line.
TEST_F(TentativasWebhook, RespostaNao2xxTresTentativasComPausaEUmaLinha) {
  receptor_.Responder("/peso", RespostaReceptor{.status = 404, .corpo = "Recurso inexistente"});
  const auto pausa = OpcoesRapidas().pausaEntreTentativas;
  bool enviado = true;
  const auto duracao =
      Cronometrar([&] { enviado = EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0); });

  EXPECT_FALSE(enviado);
  const auto recebidas = receptor_.Recebidas();
  ASSERT_EQ(recebidas.size(), 3u);
  EXPECT_GE(recebidas[1].chegada - recebidas[0].chegada, pausa);
  EXPECT_GE(recebidas[2].chegada - recebidas[1].chegada, pausa);
  EXPECT_GE(duracao, 3 * pausa);  // the last failed attempt is followed by a pause too
  EXPECT_EQ(recebidas[0].bruto, recebidas[2].bruto);
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  EXPECT_EQ(Log(), Strings{"Peso da balança não foi enviado para API. Falha após 3 tentativas. "
                           "Resposta: 404 - Recurso inexistente"});
}

TEST_F(TentativasWebhook, SucessoNaSegundaTentativaParaSemPausa) {
  // The third scripted answer is never used, because the send stops at the first 2xx.
  receptor_.Responder("/peso", {RespostaReceptor{.status = 500, .corpo = "ocupado"},
                                RespostaReceptor{.status = 201, .corpo = ""},
                                RespostaReceptor{.status = 500, .corpo = "nunca"}});
  // A pause long beside any round trip: one pause, not two, shows even on a loaded machine.
  auto opcoes = OpcoesRapidas();
  opcoes.pausaEntreTentativas = 3s;
  teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
  const auto pausa = opcoes.pausaEntreTentativas;
  bool enviado = false;
  const auto duracao =
      Cronometrar([&] { enviado = EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0); });
  EXPECT_TRUE(enviado);
  EXPECT_EQ(receptor_.Quantidade(), 2u);
  // One pause of 3 s: the send takes at least 3 s and less than 6 s.
  EXPECT_GE(duracao, pausa);
  EXPECT_LT(duracao, 2 * pausa);
  EXPECT_EQ(Log(),
            Strings{"Peso enviado com sucesso para API na tentativa 2. Código Retorno: 201"});
}

TEST_F(TentativasWebhook, ConexaoRecusadaFicaOfflineEDepoisTentaUmaVez) {
  // PortaRecusada gives a loopback port that refuses connections, so each attempt fails without an
  // answer.
  const std::string url = "127.0.0.1:" + std::to_string(PortaRecusada());
  AlterarWebhook([&](TConfigWebHook& c) { c.URL = url; });
  const auto pausa = OpcoesRapidas().pausaEntreTentativas;

  bool enviado = true;
  auto duracao =
      Cronometrar([&] { enviado = EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0); });
  EXPECT_FALSE(enviado);
  // Three refused attempts, each followed by a 150 ms pause, take at least 450 ms.
  EXPECT_GE(duracao, 3 * pausa);
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);

  // Offline: one attempt, no pause, and the offline line is not repeated. The pause is made long
  // beside a refused connection, so a loaded machine cannot pass for a pause.
  auto longa = OpcoesRapidas();
  longa.pausaEntreTentativas = 5s;
  teste::ContextoDoTeste().OpcoesWebhook.Definir(longa);
  duracao = Cronometrar([&] { enviado = EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0); });
  EXPECT_FALSE(enviado);
  EXPECT_LT(duracao, longa.pausaEntreTentativas);
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));

  // Both sends log the same three-attempt text, though the second made only one attempt. The
  // offline line appears once.
  const std::string falha =
      "Peso não foi enviado para API. Falha após 3 tentativas. Erro: " + kSemConexao;
  EXPECT_EQ(Log(), (Strings{"API(WebHook) está OffLine - URL: " + url + " - Erro: " + kSemConexao,
                            falha, falha}));
}

// The API is first marked offline through a failed probe.
TEST_F(TentativasWebhook, PrimeiraTrocaDepoisDeOfflineAvisaOnlineUmaVezMesmoSem2xx) {
  const std::string recusada = "http://127.0.0.1:" + std::to_string(PortaRecusada());
  AlterarWebhook([&](TConfigWebHook& c) { c.URL = recusada; });
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));
  ASSERT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);

  receptor_.Responder("/peso", RespostaReceptor{.status = 404, .corpo = "nao"});
  AlterarWebhook([&](TConfigWebHook& c) { c.URL = receptor_.Endereco(); });
  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0));
  // The send began while offline, so it made one attempt. That exchange cleared APIOffline and
  // APIOfflineOld even though the answer was a 404.
  EXPECT_EQ(receptor_.Quantidade(), 1u);  // still counted as offline when the send began
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOfflineOld);

  EXPECT_FALSE(EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0));
  // Back online, the next 404 send makes the full three attempts: one plus three gives four
  // requests.
  EXPECT_EQ(receptor_.Quantidade(), 4u);

  const std::string falha =
      "Peso da balança não foi enviado para API. Falha após 3 tentativas. Resposta: 404 - nao";
  EXPECT_EQ(Log(),
            (Strings{"API(WebHook) está OffLine - URL: " + recusada + " - Erro: " + kSemConexao,
                     "API(WebHook) está Online - URL: " + receptor_.Endereco(), falha, falha}));
}

// A 500 to the probe returns false but does not mark the API offline, and a 204 returns true.
// Neither result writes a log line.
TEST_F(TentativasWebhook, ProvaDoMonitorSoMudaOEstado) {
  receptor_.Responder("/TesteAPI", RespostaReceptor{.status = 500, .corpo = "erro"});
  EXPECT_FALSE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  receptor_.Responder("/TesteAPI", RespostaReceptor{.status = 204, .corpo = ""});
  EXPECT_TRUE(TestarAPI(teste::ContextoDoTeste()));
  EXPECT_EQ(receptor_.Quantidade(), 2u);
  EXPECT_EQ(Log(), Strings{});
}

// Status equal to StatusOld sends nothing, not even the probe.
TEST_F(TentativasWebhook, StatusSoQuandoMudaEOTesteResponde2xx) {
  AlterarBalanca([](TConfigBalanca& c) {
    c.Status = "Conectado";
    c.StatusOld = "Conectado";
  });
  EnviarStatus(teste::ContextoDoTeste(), "inalterado");
  EXPECT_EQ(receptor_.Quantidade(), 0u);

  // The probe is answered, but not with 2xx: no notification, and the next call tries again.
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Desconectado"; });
  receptor_.Responder("/TesteAPI", {RespostaReceptor{.status = 503, .corpo = "manutencao"},
                                    RespostaReceptor{.status = 200, .corpo = ""}});
  // A 503 to the probe stops the notification and leaves StatusOld unchanged, so the next call
  // probes again.
  EnviarStatus(teste::ContextoDoTeste(), "caiu");
  EXPECT_EQ(receptor_.Quantidade(), 1u);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld, "Conectado");
  EXPECT_FALSE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);

  // A notification that fails is not repeated for the same status.
  receptor_.Responder("/status", RespostaReceptor{.status = 500, .corpo = "falhou"});
  // Here the probe gets 200, the status fails three times, and StatusOld still takes the new
  // status. The call after it therefore sends nothing. The expected list below is 2 probes, 3
  // status attempts, then 1 probe and 1 status for "Conectado".
  EnviarStatus(teste::ContextoDoTeste(), "caiu");
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld, "Desconectado");
  EnviarStatus(teste::ContextoDoTeste(), "caiu");
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Conectado"; });
  receptor_.Responder("/status", RespostaReceptor{.status = 200, .corpo = ""});
  EnviarStatus(teste::ContextoDoTeste(), "voltou");

  std::vector<std::string> alvos;
  for (const auto& r : receptor_.Recebidas()) alvos.push_back(r.alvo);
  EXPECT_EQ(alvos, (Strings{"/TesteAPI", "/TesteAPI", "/status", "/status", "/status", "/TesteAPI",
                            "/status"}));
  EXPECT_EQ(Log(),
            (Strings{"Status da balança não foi enviado para API. Falha após 3 tentativas. "
                     "Resposta: 500 - falhou",
                     "Status enviado com sucesso para API na tentativa 1. Código Retorno: 200"}));
}

// A refused probe sends no status and leaves StatusOld empty. Only the offline line is logged.
TEST_F(TentativasWebhook, StatusNaoSaiQuandoOTesteFalhaSemResposta) {
  const std::string url = "127.0.0.1:" + std::to_string(PortaRecusada());
  AlterarWebhook([&](TConfigWebHook& c) { c.URL = url; });
  AlterarBalanca([](TConfigBalanca& c) { c.Status = "Conectado"; });
  EnviarStatus(teste::ContextoDoTeste(), "m");
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld, "");
  EXPECT_EQ(Log(), Strings{"API(WebHook) está OffLine - URL: " + url + " - Erro: " + kSemConexao});
}

// These are the context's values when no test has set options; the fixture's TearDown resets them
// to {}.
TEST(OpcoesClienteWebhook, PadroesDoServico) {
  const auto opcoes = teste::ContextoDoTeste().OpcoesWebhook.Copia();
  EXPECT_EQ(opcoes.limiteConexao, std::chrono::seconds(5));
  EXPECT_EQ(opcoes.limiteTroca, std::chrono::seconds(15));
  EXPECT_EQ(opcoes.pausaEntreTentativas, std::chrono::seconds(1));
  EXPECT_EQ(opcoes.certificadosConfiaveis, "");
}

// The probe makes one request and no retries. It ends at the 600 ms exchange limit and is logged
// as offline with the answer time-out.
TEST_F(TentativasWebhook, EnderecoQueNuncaRespondeCustaOLimite) {
  receptor_.Responder("/TesteAPI", RespostaReceptor{.pendurar = true});
  const auto limite = OpcoesRapidas().limiteTroca;
  bool respondeu = true;
  const auto duracao = Cronometrar([&] { respondeu = TestarAPI(teste::ContextoDoTeste()); });
  EXPECT_FALSE(respondeu);
  EXPECT_GE(duracao + 2ms, limite);  // the client's clock, rounded down here
  EXPECT_LT(duracao, limite + 1500ms);
  EXPECT_EQ(receptor_.Quantidade(), 1u);
  EXPECT_EQ(Log(), Strings{"API(WebHook) está OffLine - URL: " + receptor_.Endereco() +
                           " - Erro: Tempo esgotado aguardando a resposta"});
}

// The read time-out starts again with every byte; the whole exchange still has its limit.
TEST_F(TentativasWebhook, RespostaGotejadaTambemECortadaNoLimite) {
  // 60 bytes at 50 ms each would take 3 s. A read time-out that restarts with each byte would
  // never fire, so only the 600 ms limit on the whole exchange can end it.
  receptor_.Responder("/TesteAPI",
                      RespostaReceptor{.corpo = std::string(60, 'x'), .gotejamento = 50ms});
  const auto limite = OpcoesRapidas().limiteTroca;
  bool respondeu = true;
  const auto duracao = Cronometrar([&] { respondeu = TestarAPI(teste::ContextoDoTeste()); });
  EXPECT_FALSE(respondeu);
  EXPECT_GE(duracao + 2ms, limite);
  EXPECT_LT(duracao, limite + 1500ms);
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
}

TEST_F(TentativasWebhook, RespostaLentaDentroDoLimiteEAceita) {
  // A 200 ms delay is well inside the 600 ms exchange limit.
  receptor_.Responder("/TesteAPI", RespostaReceptor{.atraso = 200ms});
  EXPECT_TRUE(TestarAPI(teste::ContextoDoTeste()));
}

// PortaSemAceite gives a port where the connection never completes, so the 300 ms connection limit
// ends the probe.
TEST_F(TentativasWebhook, ConexaoQueNaoCompletaCustaOLimiteDeConexao) {
  PortaSemAceite porta;
  const std::string url = "http://127.0.0.1:" + std::to_string(porta.Porta());
  AlterarWebhook([&](TConfigWebHook& c) { c.URL = url; });
  const auto limite = OpcoesRapidas().limiteConexao;
  bool respondeu = true;
  const auto duracao = Cronometrar([&] { respondeu = TestarAPI(teste::ContextoDoTeste()); });
  EXPECT_FALSE(respondeu);
  // The client counts from its own start and the clock here rounds down: a millisecond apart.
  EXPECT_GE(duracao + 2ms, limite);
  EXPECT_LT(duracao, limite + 1500ms);
  EXPECT_EQ(Log(), Strings{"API(WebHook) está OffLine - URL: " + url +
                           " - Erro: Tempo esgotado ao conectar"});
}

// Every send has its own client: a slow endpoint does not make another send wait. The endpoint
// holds each answer until all three have arrived (4 s at most), so sends that waited for one
// another would never all be open at once, however the machine schedules the threads.
TEST_F(TentativasWebhook, EnviosSimultaneosNaoSeEsperam) {
  // Room for slow builds (sanitizers): no attempt may hit the exchange limit and be retried.
  teste::ContextoDoTeste().OpcoesWebhook.Alterar(
      [](OpcoesClienteWebhook& o) { o.limiteTroca = 5s; });
  // Each answer is held until three requests have arrived, or 4 s at most. The 5 s exchange limit
  // set above stays beyond that.
  receptor_.ResponderPadrao(RespostaReceptor{.atraso = 4s, .ateChegarem = 3});
  {
    // The jthreads join when the block ends, so all three sends have finished before the checks
    // below.
    std::vector<std::jthread> envios;
    for (int i = 0; i < 3; ++i)
      envios.emplace_back([] { EXPECT_TRUE(EnviarPeso(teste::ContextoDoTeste(), "livre", 1, 0)); });
  }
  EXPECT_EQ(receptor_.Quantidade(), 3u);
  // All three requests were open at the same moment, which could not happen if one send waited for
  // another.
  EXPECT_EQ(receptor_.MaisAbertasAoMesmoTempo(), 3u);
  EXPECT_EQ(Log().size(), 3u);
}

}  // namespace
}  // namespace tarvex::teste
