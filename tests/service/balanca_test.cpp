/*
 * Drives TBalancaService against a simulated scale reached over TCP and a webhook receiver, all
 * through the shared teste::ContextoDoTeste(). SetUp fills the context with the log folder, the
 * logger, fast webhook options, the webhook endpoints and the scale config. Criar then builds the
 * service, whose constructor connects, so any config a test needs at connection time must be set
 * before Criar. Results are checked in three places: return values, the day's log file read back
 * by Log and Contar, and the /status requests kept by receptor_. TearDown resets the service first
 * and only then clears the context entries.
 */
#include "service/balanca/balanca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/regional.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/metricas.h"
#include "service/saidas/webhook_service.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/webhook_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using teste::SimuladorBalancaTeste;

// Model ordinal written into TConfigBalanca::Modelo; it matches the "--modelo" "16" the simulator
// is started with.
constexpr int kGenerica = 16;

// The scale service against a simulated generic scale (weight at positions 4 to 10) and a
// webhook receiver, with short pauses so failing reads cost little.
class ServicoBalanca : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirRegional(Regional{});
    // Each test logs into its own temporary folder, so Log() sees only that test's lines.
    teste::ContextoDoTeste().DirLogs = pasta_.Caminho().string() + "/";
    teste::ContextoDoTeste().LogServico.Definir(
        std::make_shared<TLogger>(ldFile, teste::ContextoDoTeste().DirLogs, ""));
    // Short pauses, but limits a loaded sanitizer run never reaches with a live receiver.
    auto opcoes = teste::OpcoesRapidas();
    opcoes.limiteConexao = 3s;
    opcoes.limiteTroca = 5s;
    teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
    // Service config is left at its defaults.
    teste::ContextoDoTeste().ConfigService.Definir({});
    TConfigWebHook webhook;
    webhook.URL = receptor_.Endereco();
    // These endpoint names give the request targets "/peso" and "/status" that Status() and the
    // monitoring test filter on.
    webhook.EndpointEnvioPeso = "peso";
    webhook.EndpointEnvioStatus = "status";
    teste::ContextoDoTeste().ConfigWebHook.Definir(webhook);
    // The scale points at the simulator's port; tests that need another port set ConfigBalanca
    // again before Criar, or change it later through Alterar.
    teste::ContextoDoTeste().ConfigBalanca.Definir(Config(simulador_.Porta()));
  }

  void TearDown() override {
    // The service goes first, while the logger and config it uses are still in the context.
    servico_.reset();
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().OpcoesWebhook.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
  }

  static TConfigBalanca Config(const std::string& porta) {
    TConfigBalanca b;
    b.Modelo = kGenerica;
    b.Porta = porta;
    b.BaudRate = 9600;
    b.DataBits = 8;
    // Two read attempts 20 ms apart and a 300 ms read timeout keep failing reads short; the tests
    // count the retry and max-attempts log lines against these values.
    b.QtdTentativasLeituraErro = 2;
    b.IntervaloTentativasLeitura = 20;
    b.TimeOutLePeso = 300;
    b.QtdConsistirPesoZeroMonitor = 2;
    // The terminator is given both as text and as its character code 13 (CR); ConfirmacaoDoZero
    // changes the code and clears the text to turn the check off.
    b.CaracterTerminator = "#13";
    b.CharCaracterTerminator = 13;
    // 0.005 kg minimum for sending; the 4.5 kg used by the monitoring test is well above it.
    b.PesoMinimoEnvioKG = 0.005;
    b.IntervaloMonitorarMs = 50;
    return b;
  }

  // Creates the service (its constructor connects) and points the generic driver at the
  // simulator's weight field; a model change keeps the positions.
  TBalancaService& Criar() {
    // Outputs come from SaidasParaWebhook, so status and weight changes reach receptor_.
    servico_ = std::make_unique<TBalancaService>(teste::ContextoDoTeste(),
                                                 SaidasParaWebhook(teste::ContextoDoTeste()));
    // The positions are set after construction, so the constructor's own connection runs before
    // they apply.
    servico_->Balanca().PosIni(4);
    servico_->Balanca().PosFim(7);
    return *servico_;
  }

  std::vector<std::string> Log() {
    std::vector<std::string> mensagens;
    // Buffered log output is flushed first, or the file could lack the latest lines.
    DescarregarLog(teste::ContextoDoTeste());
    for (const auto& linha : teste::Linhas(
             teste::LerArquivo(teste::ContextoDoTeste().LogServico.Obter()->ArquivoDoDia())))
      mensagens.push_back(linha.size() > 20 ? linha.substr(20) : linha);
    return mensagens;
  }

  long Contar(const std::string& texto) {
    auto log = Log();
    // Only exact whole-line matches count, so a message with extra text is not counted.
    return std::count(log.begin(), log.end(), texto);
  }

  std::vector<teste::RequisicaoRecebida> Status() {
    std::vector<teste::RequisicaoRecebida> status;
    for (auto& r : receptor_.Recebidas())
      if (r.alvo == "/status") status.push_back(r);
    return status;
  }

  teste::PastaTemporaria pasta_;
  teste::ReceptorWebhook receptor_;
  // "0" asks the simulator for a free TCP port; the scale starts at a weight of 1.25.
  SimuladorBalancaTeste simulador_{{"--tcp", "0", "--modelo", "16", "--peso", "1.25"}};
  std::unique_ptr<TBalancaService> servico_;
};

TEST_F(ServicoBalanca, PrimeiraConexaoRegistraEAvisaConectadoUmaVez) {
  auto& servico = Criar();
  EXPECT_TRUE(servico.BalancaAtivo());
  const std::string linha = "BALANÇA: Serviço conectado com a porta: " + simulador_.Porta() +
                            ". Porta onde a balança está configurada!";
  EXPECT_EQ(Contar(linha), 1);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Status, "Conectado");
  ASSERT_EQ(Status().size(), 1u);
  EXPECT_NE(Status()[0].corpo.find("Conectado"), std::string::npos) << Status()[0].corpo;

  // A second connect while the scale is open returns true, yet adds no log line and no status
  // notification.
  EXPECT_TRUE(servico.ConectarBalanca({.ConsisteConexao = true, .avisaAPI = true}));
  EXPECT_EQ(Contar(linha), 1) << "an open scale is left alone";
  EXPECT_EQ(Status().size(), 1u);
}

TEST_F(ServicoBalanca, BalancaAusenteRegistraAFalhaEAvisaDesconectado) {
  // Nothing listens on this port, so the constructor's connection fails.
  const std::string porta = "TCP:127.0.0.1:" + std::to_string(teste::PortaRecusada());
  teste::ContextoDoTeste().ConfigBalanca.Definir(Config(porta));
  auto& servico = Criar();
  EXPECT_FALSE(servico.BalancaAtivo());
  auto log = Log();
  ASSERT_EQ(std::count_if(
                log.begin(), log.end(),
                [](const std::string& l) { return l.starts_with("Erro ao conectar à balança: "); }),
            1)
      << testing::PrintToString(log);
  ASSERT_EQ(Status().size(), 1u);
  EXPECT_NE(Status()[0].corpo.find("Erro ao conectar"), std::string::npos);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Status, "Desconectado");

  EXPECT_FALSE(servico.ConectarBalanca({.ConsisteConexao = true, .avisaAPI = true}));
  EXPECT_EQ(Status().size(), 1u) << "an unchanged status is not notified again";
  auto depois = Log();
  // ignoraLogErro suppresses the error line, so the log keeps the size it had just before this
  // call.
  EXPECT_FALSE(
      servico.ConectarBalanca({.ConsisteConexao = true, .ignoraLogErro = true, .avisaAPI = true}));
  EXPECT_EQ(Log().size(), depois.size()) << "a silent attempt logs nothing";
}

TEST_F(ServicoBalanca, LerPesoDevolvePesoOuCodigoEGuardaAOcupacao) {
  auto& servico = Criar();
  struct Caso {
    const char* comando;
    double esperado;
    const char* ocupacao;
    bool aberta;
  };
  // Expected codes: unstable -1, overload -10, no answer -9. Only a zero weight sets "livre"
  // (0.001 still counts as occupied), and only "silencio" leaves the scale closed.
  const Caso casos[] = {
      {"peso 1,25", 1.25, "ocupado", true},   {"peso 0", 0, "livre", true},
      {"peso 0.001", 0.001, "ocupado", true}, {"instavel", -1, "ocupado", true},
      {"sobrecarga", -10, "ocupado", true},   {"silencio", -9, "ocupado", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    simulador_.Comando(c.comando);
    EXPECT_EQ(servico.LerPeso("TPesoController", false), c.esperado);
    EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Ocupacao, c.ocupacao);
    EXPECT_EQ(servico.BalancaAtivo(), c.aberta);
  }
  // No read is left marked as in progress, not even after the failing cases.
  EXPECT_FALSE(teste::ContextoDoTeste().LeituraEmAndamento);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Status, "Desconectado");
  // The three failing cases (unstable, overload and silence) each end with the max-attempts line;
  // the unstable retry line appears once.
  EXPECT_EQ(Contar("TPesoController - Peso recebido: 1.250"), 1);
  EXPECT_EQ(Contar("Peso instável - Tentativa 2: Peso inválido, tentando novamente..."), 1);
  EXPECT_EQ(Contar("TPesoController - Erro: Número máximo de tentativas atingido. Falha ao obter o "
                   "peso."),
            3);

  simulador_.Comando("estavel");
  simulador_.Comando("peso 2");
  // The read is made with true as its second argument; the scale closed by "silencio" is open
  // again afterwards.
  EXPECT_EQ(servico.LerPeso("TPesoController", true), 2) << "the next read reopens the scale";
  EXPECT_TRUE(servico.BalancaAtivo());
}

TEST_F(ServicoBalanca, SemTentativasDevolveMenosNoveEFecha) {
  auto& servico = Criar();
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.QtdTentativasLeituraErro = 0; });
  // With zero attempts the read returns -9, closes the scale and logs the max-attempts line once.
  EXPECT_EQ(servico.LerPeso("TPesoController", false), -9);
  EXPECT_FALSE(servico.BalancaAtivo());
  EXPECT_EQ(Contar("TPesoController - Erro: Número máximo de tentativas atingido. Falha ao obter o "
                   "peso."),
            1);
  EXPECT_EQ(servico.LerPesoMonitora("TMonitorarPesoBalancaThread", false), -9);
}

TEST_F(ServicoBalanca, ConfirmacaoDoZeroPeloTerminadorEPelasRespostasIguais) {
  auto& servico = Criar();
  simulador_.Comando("peso 0");
  EXPECT_EQ(servico.LerPesoMonitora("M", false), 0) << "CR ends every frame; two same answers";

  // The terminator code becomes 3 while the simulator still ends its frames with CR; with a single
  // attempt the unconfirmed read returns -1 at once.
  teste::ContextoDoTeste().ConfigBalanca.Alterar([](TConfigBalanca& b) {
    b.CaracterTerminator = "#3";
    b.CharCaracterTerminator = 3;
    b.QtdTentativasLeituraErro = 1;
  });
  EXPECT_EQ(servico.LerPesoMonitora("M", false), -1) << "no ETX in the answer";

  // Clearing the text turns the terminator check off, even though the code is still 3.
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.CaracterTerminator = ""; });
  EXPECT_EQ(servico.LerPesoMonitora("M", false), 0) << "terminator check off";

  // With CompararPesoAnterior on, a non-zero weight of 3.5 still comes back as read.
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.CompararPesoAnterior = true; });
  simulador_.Comando("peso 3.5");
  EXPECT_EQ(servico.LerPesoMonitora("M", false), 3.5);
}

TEST_F(ServicoBalanca, ZeroQueMudaDuranteAConfirmacaoERecusado) {
  auto& servico = Criar();
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.QtdTentativasLeituraErro = 1; });
  simulador_.Comando("peso 0");
  // A snapshot of the request count; the helper thread waits until the first answer has been
  // requested.
  const long antes = simulador_.Requisicoes();
  // Once the first answer is out, the load changes before the confirming read 300 ms later.
  std::thread mudanca([&] {
    teste::EsperarAte([&] { return simulador_.Requisicoes() > antes; });
    // 0.002 differs from the first zero answer, so the two answers do not match and the zero is
    // not confirmed.
    simulador_.Comando("peso 0.002");
  });
  double resultado = servico.LerPesoMonitora("M", false);
  mudanca.join();
  EXPECT_EQ(resultado, -1);
}

TEST_F(ServicoBalanca, LeituraDoFluxoSoNaBalancaAbertaEUmaFaltaNaoAFecha) {
  auto& servico = Criar();
  ASSERT_TRUE(servico.BalancaAtivo());
  // Counts the successful reads recorded in the service's metrics.
  auto lidasOk = [] {
    return teste::ContextoDoTeste().MetricasDoServico.Leituras(ResultadoLeitura::Ok);
  };
  const auto antes = lidasOk();
  simulador_.Comando("peso 2");
  EXPECT_EQ(servico.LerPesoEventos(), 2);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Ocupacao, "ocupado");
  EXPECT_EQ(lidasOk(), antes + 1) << "a read of the stream is a read of the scale";

  simulador_.Comando("silencio");
  // With two attempts allowed, the first silent read gives nullopt and keeps the scale open; the
  // second gives -9 and closes it.
  EXPECT_EQ(servico.LerPesoEventos(), std::nullopt) << "one miss of two allowed";
  EXPECT_TRUE(servico.BalancaAtivo());
  EXPECT_EQ(servico.LerPesoEventos(), -9);
  EXPECT_FALSE(servico.BalancaAtivo());

  simulador_.Comando("estavel");
  // A snapshot of the request count: no request may reach the simulator while the scale is closed.
  const long pedidos = simulador_.Requisicoes();
  EXPECT_EQ(servico.LerPesoEventos(), std::nullopt) << "the watchdog reopens it, not the stream";
  EXPECT_EQ(simulador_.Requisicoes(), pedidos);
  EXPECT_FALSE(servico.BalancaAtivo());
}

TEST_F(ServicoBalanca, MonitoramentoDoComponenteEnviaCadaPesoAcimaDoMinimo) {
  // Monitoring is switched on before Criar, so the component is already monitoring when the
  // service is created.
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.MonitorarBalanca = true; });
  auto& servico = Criar();
  ASSERT_TRUE(servico.Balanca().MonitorarBalanca());
  simulador_.Comando("peso 4,5");
  // With the weight at 4.5 kg, above the 0.005 kg minimum, every reading is posted to /peso.
  simulador_.Comando("continuo 100");
  ASSERT_TRUE(teste::EsperarAte([&] {
    auto r = receptor_.Recebidas();
    return std::count_if(r.begin(), r.end(), [](auto& x) { return x.alvo == "/peso"; }) >= 2;
  }));
  // The line is written once the weight has gone out, so it may trail the receiver a little.
  EXPECT_TRUE(teste::EsperarAte([&] { return Contar("Peso recebido: 4.500") >= 2; }));

  simulador_.Comando("continuo 0");
  simulador_.Comando("bruto ERRO 42\\r\\n");
  // The scale's own line end is written escaped: the log line stays one line.
  ASSERT_TRUE(
      teste::EsperarAte([&] { return Contar("Erro reportado pela balança: ERRO 42\\r\\n") > 0; }));
  EXPECT_TRUE(teste::EsperarAte([&] { return servico.BalancaAtivo(); }))
      << "an error reply closes the scale and opens it again";
}

TEST_F(ServicoBalanca, ProcuraDePortaTentaPortaOldEDeixaVaziaQuandoNadaResponde) {
  auto& servico = Criar();
  // A Porta made only of spaces makes the search try PortaOld, which is copied into Porta when it
  // answers.
  teste::ContextoDoTeste().ConfigBalanca.Alterar([&](TConfigBalanca& b) {
    b.QtdTentativasLeituraErro = 1;
    b.Porta = "  ";
    b.PortaOld = simulador_.Porta();
  });
  EXPECT_TRUE(servico.TestarPortaBalanca());
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Porta, simulador_.Porta());

  // With PortaOld refusing connections, the search fails and Porta stays empty.
  teste::ContextoDoTeste().ConfigBalanca.Alterar([&](TConfigBalanca& b) {
    b.Porta = "";
    b.PortaOld = "TCP:127.0.0.1:" + std::to_string(teste::PortaRecusada());
  });
  EXPECT_FALSE(servico.TestarPortaBalanca());
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Porta, "");

  teste::ContextoDoTeste().ConfigBalanca.Alterar([](TConfigBalanca& b) { b.BaudRate = 0; });
  EXPECT_FALSE(servico.TestarPortaBalanca()) << "nothing is tried without baud rate";
}

TEST(ServicoBalancaConcorrente, OitoLeiturasAoMesmoTempoNuncaSeSobrepoem) {
  teste::PastaTemporaria pasta;
  teste::ContextoDoTeste().DirLogs = pasta.Caminho().string() + "/";
  SimuladorBalancaTeste simulador(
      {"--tcp", "0", "--modelo", "16", "--peso", "7", "--atraso", "30", "--sobreposicao-fatal"});
  TConfigBalanca b;
  b.Modelo = kGenerica;
  b.Porta = simulador.Porta();
  b.BaudRate = 9600;
  b.DataBits = 8;
  b.QtdTentativasLeituraErro = 1;
  b.IntervaloTentativasLeitura = 10;
  // A 2000 ms timeout covers the queue: 16 reads at 30 ms each take about 480 ms when run one
  // after another.
  b.TimeOutLePeso = 2000;
  teste::ContextoDoTeste().ConfigBalanca.Definir(b);
  teste::ContextoDoTeste().ConfigWebHook.Definir({});
  // Built from the context alone, with no webhook outputs.
  TBalancaService servico(teste::ContextoDoTeste());
  servico.Balanca().PosIni(4);
  servico.Balanca().PosFim(7);
  std::vector<std::thread> threads;
  std::atomic<int> lidos{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i)
        if (servico.LerPeso("TPesoController", true) == 7) ++lidos;
    });
  for (auto& t : threads) t.join();
  // 8 threads × 2 reads = 16 reads, each of which must return 7.
  EXPECT_EQ(lidos, 16);
  EXPECT_EQ(simulador.Sobreposicoes(), 0);
  EXPECT_FALSE(teste::ContextoDoTeste().LeituraEmAndamento);
  // This test has no fixture TearDown, so it clears the scale config itself.
  teste::ContextoDoTeste().ConfigBalanca.Definir({});
}

}  // namespace
}  // namespace tarvex
