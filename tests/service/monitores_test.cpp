/*
 * Runs the weight monitor and the scale-watch threads in process against a simulated scale on TCP
 * and a webhook receiver, then checks which notifications reach the receiver and what lands in the
 * service log. SetUp writes every config into the shared test context. Each test calls
 * CriarBalanca before starting a monitor, because the monitors are built from the scale holder.
 * TearDown stops the threads, releases the scale and empties the configs, so the next test starts
 * clean. A separate test drives log cleanup with a clock pushed forward by fixed amounts.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/regional.h"
#include "service/aplicacao/inicializar.h"
#include "service/balanca/balanca.h"
#include "service/monitores/monitor_balanca_thread.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/saidas/webhook_service.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/webhook_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The monitors in-process, with short intervals, against a simulated generic scale (weight at
// positions 4 to 10, frames ending in CR LF) and a webhook receiver.
class Monitores : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirRegional(Regional{});
    // Logs go to the fixture's temporary folder, so Log() reads only what this test produced.
    teste::ContextoDoTeste().DirLogs = pasta_.Caminho().string() + "/";
    teste::ContextoDoTeste().LogServico.Definir(
        std::make_shared<TLogger>(ldFile, teste::ContextoDoTeste().DirLogs, ""));
    // Short pauses, but limits a loaded sanitizer run never reaches with a live receiver.
    auto opcoes = teste::OpcoesRapidas();
    opcoes.limiteConexao = 3s;
    opcoes.limiteTroca = 5s;
    teste::ContextoDoTeste().OpcoesWebhook.Definir(opcoes);
    TConfigService s;
    // The watch test turns this off before it starts TMonitorBalancaThread.
    s.MonitorarBalancaManual = true;
    // These intervals are short so that a wait of a few hundred milliseconds covers many passes;
    // the stop test raises two of them to 60000.
    s.IntervaloLeituraPesoMonitoraManual = 50;
    s.IntervaloPosEnvioPesoAPI = 50;
    s.IntervaloVerificaBalanca = 100;
    s.PeriodoArmazenamentoLog = 15;
    teste::ContextoDoTeste().ConfigService.Definir(s);
    TConfigWebHook w;
    w.URL = receptor_.Endereco();
    w.EndpointEnvioPeso = "peso";
    w.EndpointEnvioStatus = "status";
    teste::ContextoDoTeste().ConfigWebHook.Definir(w);
    TConfigBalanca b;
    b.Modelo = 16;
    b.Porta = simulador_.Porta();
    b.BaudRate = 9600;
    b.DataBits = 8;
    // One read attempt and one zero confirmation let a single zero reading produce "livre" without
    // extra passes.
    b.QtdTentativasLeituraErro = 1;
    b.IntervaloTentativasLeitura = 20;
    b.TimeOutLePeso = 300;
    b.QtdConsistirPesoZeroMonitor = 1;
    // The terminator is given both as text and as the character value 13 (CR).
    b.CaracterTerminator = "#13";
    b.CharCaracterTerminator = 13;
    // With a tolerance of 0.0029 kg, the comparison test's 10.002 and 10.001 stay within range of
    // 10, while 10.004 (a difference of 0.004) is sent.
    b.PesoMinimoEnvioKG = 0.005;
    b.MargemToleranciaPesoKG = 0.0029;
    teste::ContextoDoTeste().ConfigBalanca.Definir(b);
  }

  void TearDown() override {
    // The monitors are destroyed first, so their threads have stopped before the scale service
    // leaves the holder.
    monitorPeso_.reset();
    monitorBalanca_.reset();
    if (auto balanca = teste::ServicoDoTeste().Balanca().Retirar()) balanca.reset();
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().OpcoesWebhook.Definir({});
    teste::ContextoDoTeste().ConfigService.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
    // One test changes ServicoPausado, and it lives in the shared context, so it is put back here.
    teste::ContextoDoTeste().ServicoPausado = false;
  }

  void CriarBalanca() {
    auto balanca = std::make_shared<TBalancaService>(teste::ContextoDoTeste(),
                                                     SaidasParaWebhook(teste::ContextoDoTeste()));
    balanca->Balanca().PosIni(4);
    balanca->Balanca().PosFim(7);
    // The scale is stored in the service holder, which the monitor constructors then receive.
    teste::ServicoDoTeste().Balanca().Definir(balanca);
  }

  void IniciarMonitorPeso() {
    monitorPeso_ = std::make_unique<TMonitorarPesoBalancaThread>(teste::ContextoDoTeste(),
                                                                 teste::ServicoDoTeste().Balanca());
    monitorPeso_->Start();
  }

  // The weight notifications so far, as (ocupacaoBalanca, peso, pesoAnterior).
  std::vector<std::tuple<std::string, double, double>> Pesos() {
    std::vector<std::tuple<std::string, double, double>> pesos;
    for (const auto& r : receptor_.Recebidas()) {
      // Status notices and probes arrive on other paths; only "/peso" bodies are parsed. A missing
      // ocupacaoBalanca reads as "".
      if (r.alvo != "/peso") continue;
      Json j = Json::parse(r.corpo);
      pesos.emplace_back(j.value("ocupacaoBalanca", ""), j["peso"].get<double>(),
                         j["pesoAnterior"].get<double>());
    }
    return pesos;
  }

  // Counts requests to "/TesteAPI" so a test can show that no probe was made.
  std::size_t Sondas() {
    auto r = receptor_.Recebidas();
    return static_cast<std::size_t>(
        std::count_if(r.begin(), r.end(), [](auto& x) { return x.alvo == "/TesteAPI"; }));
  }

  std::string Log() {
    // The logger is flushed first so the day's file holds the lines just written.
    DescarregarLog(teste::ContextoDoTeste());
    return teste::LerArquivo(teste::ContextoDoTeste().LogServico.Obter()->ArquivoDoDia());
  }

  // Lets the monitor run for a while with the scale as it is.
  static void Aguardar(std::chrono::milliseconds tempo) { std::this_thread::sleep_for(tempo); }

  teste::PastaTemporaria pasta_;
  teste::ReceptorWebhook receptor_;
  // Port "0" lets the simulator take a free TCP port; it starts with 12.5 on the scale.
  teste::SimuladorBalancaTeste simulador_{{"--tcp", "0", "--modelo", "16", "--peso", "12.5"}};
  std::unique_ptr<TMonitorarPesoBalancaThread> monitorPeso_;
  std::unique_ptr<TMonitorBalancaThread> monitorBalanca_;
};

using Notificacoes = std::vector<std::tuple<std::string, double, double>>;

TEST_F(Monitores, OcupacaoAnunciaCargaPresenteEAvisaLivreSoAposZeroConfirmado) {
  CriarBalanca();
  IniciarMonitorPeso();
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 1; }));
  // Without CompararPesoAnterior, the first pass reports the present load as "ocupado" with peso 0
  // and the 12.5 in pesoAnterior.
  EXPECT_EQ(Pesos(), (Notificacoes{{"ocupado", 0, 12.5}}));

  simulador_.Comando("peso 13");
  // At a 50 ms interval this covers about a dozen passes, enough to show that a load going from
  // 12.5 to 13 sends nothing.
  Aguardar(600ms);
  EXPECT_EQ(Pesos().size(), 1u) << "a changing load sends nothing";

  simulador_.Comando("peso 0");
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 2; }));
  // The extra wait shows that the "livre" notice is not repeated while the scale stays at zero.
  Aguardar(600ms);
  EXPECT_EQ(Pesos(), (Notificacoes{{"ocupado", 0, 12.5}, {"livre", 0, 12.5}}));

  simulador_.Comando("peso 2");
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 3; }));
  Aguardar(600ms);
  // After an empty scale, the new load of 2 goes out with pesoAnterior 0.
  EXPECT_EQ(Pesos().back(), std::make_tuple(std::string("ocupado"), 2.0, 0.0));
  EXPECT_EQ(Pesos().size(), 3u);
  // The log writes the weight read with three decimals.
  EXPECT_NE(Log().find("Peso lido em TMonitorarPesoBalancaThread: 2.000"), std::string::npos);
}

TEST_F(Monitores, NotificacaoRecusadaERepetidaNaPassagemSeguinte) {
  simulador_.Comando("peso 0");
  CriarBalanca();
  const teste::RespostaReceptor aceita{.status = 200, .corpo = {}};
  const teste::RespostaReceptor recusada{.status = 500, .corpo = "cheio"};
  // Replies are served in order: the first accepts the initial "livre", the next three refuse the
  // first "ocupado", and the fifth accepts its resend.
  receptor_.Responder(
      "/peso", std::vector<teste::RespostaReceptor>{aceita, recusada, recusada, recusada, aceita});
  IniciarMonitorPeso();
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 1; }));
  EXPECT_EQ(Pesos()[0], std::make_tuple(std::string("livre"), 0.0, 0.0));
  simulador_.Comando("peso 3");
  // The refused "ocupado" takes the client's three attempts; the next pass sends it again.
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() >= 5; }));
  Aguardar(500ms);
  auto pesos = Pesos();
  for (std::size_t i = 1; i < pesos.size(); ++i)
    EXPECT_EQ(pesos[i], std::make_tuple(std::string("ocupado"), 3.0, 0.0));
  // One "livre" plus four "ocupado" sends makes five; nothing follows once a send is accepted.
  EXPECT_EQ(pesos.size(), 5u) << "accepted on the fourth send, then quiet";
}

TEST_F(Monitores, ComparacaoEnviaMudancaAcimaDaToleranciaENaoAnuncia) {
  // With comparison on, the first load of 10 is sent as peso 10, pesoAnterior 0.
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.CompararPesoAnterior = true; });
  simulador_.Comando("peso 10");
  CriarBalanca();
  // Taken before the monitor starts, so any probe made by the monitor would raise the count.
  const std::size_t sondasAntes = Sondas();
  IniciarMonitorPeso();
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 1; }));
  EXPECT_EQ(Pesos()[0], std::make_tuple(std::string("ocupado"), 10.0, 0.0));
  // Each step gets 400 ms of passes. The two near-10 readings fall within the tolerance, and an
  // emptied scale is not reported in this mode.
  for (const char* passo : {"peso 10.002", "peso 0", "peso 10.001"}) {
    simulador_.Comando(passo);
    Aguardar(400ms);
  }
  EXPECT_EQ(Pesos().size(), 1u) << "within the tolerance, or emptied: nothing sent";
  simulador_.Comando("peso 10.004");
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 2; }));
  EXPECT_EQ(Pesos()[1], std::make_tuple(std::string("ocupado"), 10.004, 10.0));
  EXPECT_EQ(Sondas(), sondasAntes) << "no announcement, so no probe";
}

TEST_F(Monitores, PassagemPuladaEnquantoUmaLeituraDaApiEstaEmCurso) {
  CriarBalanca();
  // While a reading is flagged as in progress, the monitor sends no request to the scale; clearing
  // the flag lets it read again.
  teste::ContextoDoTeste().LeituraEmAndamento = true;
  teste::ContextoDoTeste().ServicoPausado = false;
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.CompararPesoAnterior = true; });
  IniciarMonitorPeso();
  const long antes = simulador_.Requisicoes();
  Aguardar(500ms);
  EXPECT_EQ(simulador_.Requisicoes(), antes);
  teste::ContextoDoTeste().LeituraEmAndamento = false;
  EXPECT_TRUE(teste::EsperarAte([&] { return simulador_.Requisicoes() > antes; }));
}

TEST_F(Monitores, EndpointForaDoArSoRecebeUmaSondaPorPassagem) {
  CriarBalanca();
  teste::ContextoDoTeste().ConfigBalanca.Alterar(
      [](TConfigBalanca& b) { b.CompararPesoAnterior = true; });
  teste::ContextoDoTeste().ConfigWebHook.Alterar([](TConfigWebHook& w) {
    // A port that refuses connections, with both offline flags set, keeps the monitor from reading
    // until the URL points back at the live receiver.
    w.URL = "http://127.0.0.1:" + std::to_string(teste::PortaRecusada());
    w.APIOffline = true;
    w.APIOfflineOld = true;
  });
  IniciarMonitorPeso();
  const long antes = simulador_.Requisicoes();
  Aguardar(500ms);
  EXPECT_EQ(simulador_.Requisicoes(), antes) << "no reading while the endpoint is away";
  teste::ContextoDoTeste().ConfigWebHook.Alterar(
      [&](TConfigWebHook& w) { w.URL = receptor_.Endereco(); });
  ASSERT_TRUE(teste::EsperarAte([&] { return Pesos().size() == 1; }));
  // Once the endpoint answers, the log records it as online and the weight is sent.
  EXPECT_NE(Log().find("API(WebHook) está Online"), std::string::npos);
}

TEST_F(Monitores, VigiaReconectaABalancaQueCaiuERegistraAFalhaUmaVez) {
  CriarBalanca();
  teste::ContextoDoTeste().ConfigService.Alterar(
      [](TConfigService& s) { s.MonitorarBalancaManual = false; });
  monitorBalanca_ = std::make_unique<TMonitorBalancaThread>(teste::ContextoDoTeste(),
                                                            teste::ServicoDoTeste().Balanca());
  monitorBalanca_->Start();
  auto balanca = teste::ServicoDoTeste().Balanca().Obter();
  ASSERT_TRUE(balanca->BalancaAtivo());

  simulador_.Comando("silencio");
  // A silent scale makes LerPeso return -9 and closes the connection.
  EXPECT_EQ(balanca->LerPeso("TPesoController", true), -9) << "a dead scale is closed";
  ASSERT_TRUE(teste::EsperarAte([&] {
    return receptor_.Quantidade() > 0 &&
           teste::ContextoDoTeste().ConfigBalanca.Copia().StatusOld == "Desconectado";
  }));
  Aguardar(500ms);
  const std::string falha = "Erro ao conectar à balança com a porta: " + simulador_.Porta();
  auto log = Log();
  std::size_t primeira = log.find(falha);
  ASSERT_NE(primeira, std::string::npos);
  // The watch retries every 100 ms, yet during the 500 ms wait the failure line must appear only
  // once.
  EXPECT_EQ(log.find(falha, primeira + 1), std::string::npos) << "logged once while it stays away";

  simulador_.Comando("estavel");
  ASSERT_TRUE(teste::EsperarAte([&] { return balanca->BalancaAtivo(); }));
  // The notice is recorded by the receiver a moment after the service has noted it as sent.
  std::vector<std::string> status;
  // The result is ignored here; the comparison below reports any shortfall.
  teste::EsperarAte([&] {
    status.clear();
    for (const auto& r : receptor_.Recebidas())
      if (r.alvo == "/status") status.push_back(Json::parse(r.corpo)["status"]);
    return status.size() >= 3;
  });
  // The expected order is the initial connection, the loss, then the reconnection.
  EXPECT_EQ(status, (std::vector<std::string>{"Conectado", "Desconectado", "Conectado"}));
}

TEST_F(Monitores, ParadaNaoEsperaOIntervaloInteiro) {
  teste::ContextoDoTeste().ConfigService.Alterar([](TConfigService& s) {
    // With 60000 between passes, stopping in under 1 s shows that both threads leave their wait
    // when asked to stop.
    s.IntervaloVerificaBalanca = 60000;
    s.IntervaloLeituraPesoMonitoraManual = 60000;
  });
  CriarBalanca();
  monitorBalanca_ = std::make_unique<TMonitorBalancaThread>(teste::ContextoDoTeste(),
                                                            teste::ServicoDoTeste().Balanca());
  monitorBalanca_->Start();
  IniciarMonitorPeso();
  Aguardar(200ms);
  auto inicio = std::chrono::steady_clock::now();
  monitorPeso_.reset();
  monitorBalanca_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1s);
}

TEST(LimpezaDeLogs, ApagaSoLogsDiretosMaisVelhosQueOPeriodo) {
  teste::PastaTemporaria pasta;
  teste::ContextoDoTeste().DirLogs = pasta.Caminho().string() + "/";
  TConfigService s;
  s.PeriodoArmazenamentoLog = 15;
  teste::ContextoDoTeste().ConfigService.Definir(s);
  // Two dated .log files are candidates; the text file is a control.
  for (const char* nome : {"20250101_Servico.log", "20250101_Balanca.log", "notas.txt"})
    teste::GravarArquivo(pasta / nome, "x");
  // A .log inside a subfolder must survive, since only files directly in the folder are removed.
  std::filesystem::create_directory(pasta / "antigos");
  teste::GravarArquivo(pasta / "antigos" / "velho.log", "x");
  // The logger writes to its own folder, so its day file is never a deletion candidate.
  teste::PastaTemporaria pastaDoLog;
  auto logger = std::make_shared<TLogger>(ldFile, pastaDoLog.Caminho().string() + "/", "");
  teste::ContextoDoTeste().LogServico.Definir(logger);

  auto agora = std::chrono::system_clock::now();
  // PeriodoArmazenamentoLog is 15: at 15 days 23 hours the new files count 15 whole days and stay;
  // at 16 days 1 minute they are deleted.
  LimparLogsAntigos(teste::ContextoDoTeste(),
                    agora + std::chrono::days(15) + std::chrono::hours(23));
  EXPECT_TRUE(std::filesystem::exists(pasta / "20250101_Servico.log")) << "15 whole days: kept";

  LimparLogsAntigos(teste::ContextoDoTeste(),
                    agora + std::chrono::days(16) + std::chrono::minutes(1));
  EXPECT_FALSE(std::filesystem::exists(pasta / "20250101_Servico.log"));
  EXPECT_FALSE(std::filesystem::exists(pasta / "20250101_Balanca.log"));
  EXPECT_TRUE(std::filesystem::exists(pasta / "notas.txt"));
  EXPECT_TRUE(std::filesystem::exists(pasta / "antigos" / "velho.log"));
  logger->Descarregar();
  auto log = teste::LerArquivo(logger->ArquivoDoDia());
  EXPECT_NE(log.find("Log apagado: 20250101_Balanca.log"), std::string::npos);
  // The cleanup logs each deleted file and a final check line.
  EXPECT_NE(log.find("TMonitorBalancaThread.LimparLogsAntigos - Verificado"), std::string::npos);
  // This test has no fixture TearDown, so it clears the shared context itself.
  teste::ContextoDoTeste().LogServico.Retirar();
  teste::ContextoDoTeste().ConfigService.Definir({});
}

}  // namespace
}  // namespace tarvex
