/*
 * Exercises how the service fits its host from the outside: the systemd unit text, how that text
 * matches the packaged unit, the check that refuses install paths a sandboxed service cannot
 * reach, and the running ServiceTarvex process driven by POSIX signals. The process tests start
 * the real executable on a temporary folder holding its own config.ini. Because the service reacts
 * asynchronously, they then poll its log or its HTTP API with EsperarAte. The signal-driven tests
 * finish with SIGTERM and expect exit code 0, so each of them also checks an orderly stop.
 */
#include "service/aplicacao/host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The data path holds a space, so ExecStart and ReadWritePaths must both quote it. The prefix
// check pins the whole [Service] block, line by line and in order. The suffix check pins the
// [Install] section, and whatever lies between the two is left to the next test.
TEST(Host, UnidadeSystemdComExecutavelPastaUsuarioEReinicioEmFalha) {
  const std::string unidade =
      TextoUnidadeSystemd("/opt/tarvex/ServiceTarvex", "/var/lib/tarvex dados");
  EXPECT_TRUE(unidade.starts_with(
      "[Unit]\n"
      "Description=Tarvex - liga a balança ao sistema: peso pela API HTTP, webhook e logs "
      "diários\n"
      "After=network.target\n"
      "\n"
      "[Service]\n"
      "Type=simple\n"
      "ExecStart=\"/opt/tarvex/ServiceTarvex\" --dir \"/var/lib/tarvex dados\"\n"
      "ExecReload=/bin/kill -HUP $MAINPID\n"
      "User=tarvex\n"
      "Group=tarvex\n"
      "SupplementaryGroups=dialout\n"
      "UMask=0027\n"
      "ReadWritePaths=\"/var/lib/tarvex dados\"\n"
      "Restart=on-failure\n"
      "RestartSec=5\n"))
      << unidade;
  EXPECT_TRUE(unidade.ends_with("\n[Install]\nWantedBy=multi-user.target\n")) << unidade;
  // With an empty data folder, --dir falls back to the executable's own directory, which is
  // "/opt/tarvex" here.
  EXPECT_NE(TextoUnidadeSystemd("/opt/tarvex/ServiceTarvex", "").find("--dir \"/opt/tarvex\""),
            std::string::npos)
      << "without --dir the service keeps its files beside the executable";
}

// The unit INSTALL writes runs in the packaged unit's sandbox, line for line, as its user.
TEST(Host, UnidadeInstaladaTemOIsolamentoDoPacote) {
  const auto pacote = teste::Linhas(
      teste::LerArquivo(std::filesystem::path(TARVEX_FONTE_DIR) / "debian" / "tarvex@.service"));
  const auto instalada = teste::Linhas(TextoUnidadeSystemd("/opt/tarvex/ServiceTarvex", ""));
  // posicao only moves forward, so each sandbox line must appear in the installed unit after the
  // previous one. The order must be the same, though extra lines may sit between them.
  auto posicao = instalada.begin();
  bool noIsolamento = false;
  int conferidas = 0;
  for (const auto& linha : pacote) {
    // Sandbox lines start at the first NoNewPrivileges= line, and once it is seen the flag stays
    // set for the rest of the file.
    noIsolamento |= linha.starts_with("NoNewPrivileges=");
    // User and group lines may sit anywhere in the installed unit, so they are only looked up and
    // their order is not checked.
    const bool doUsuario = linha.starts_with("User=") || linha.starts_with("Group=") ||
                           linha.starts_with("SupplementaryGroups=") || linha.starts_with("UMask=");
    if (doUsuario) {
      EXPECT_NE(std::find(instalada.begin(), instalada.end(), linha), instalada.end()) << linha;
      ++conferidas;
    }
    // Blank lines are skipped, and the next section header, such as [Install], ends the sandbox
    // block.
    if (!noIsolamento || linha.empty()) continue;
    if (linha.starts_with("[")) break;
    posicao = std::find(posicao, instalada.end(), linha);
    ASSERT_NE(posicao, instalada.end()) << linha << " missing or out of order";
    ++conferidas;
  }
  // The floor stops the test from passing when the package file matches almost nothing.
  EXPECT_GE(conferidas, 20);
}

// "/homes/x" is accepted while "/home/ana/tarvex" is refused, so the match works per path
// component rather than by text prefix. "/home/../home/ana" is refused too, so ".." cannot lead
// back into a refused area. An empty reason means the path is accepted.
TEST(Host, CaminhosQueOServicoIsoladoNaoAlcanca) {
  for (const char* aceito : {"/opt/tarvex", "/opt/tarvex/ServiceTarvex", "/srv/balanca/1",
                             "/usr/local/lib/tarvex", "/homes/x", "/var/lib/tarvex/b1"})
    EXPECT_EQ(MotivoCaminhoImproprio(aceito), "") << aceito;
  for (const char* recusado :
       {"/home/ana/tarvex", "/root/build/bin/ServiceTarvex", "/tmp/x", "/var/tmp/t/ServiceTarvex",
        "/run/user/1000/t", "/opt", "/", "/home/../home/ana"})
    EXPECT_NE(MotivoCaminhoImproprio(recusado), "") << recusado;
}

// Runs only where systemd is absent, so neither action can touch the machine. Both must exit 1
// with the message and leave no unit file behind.
TEST(Host, InstalarSemSystemdFalhaClaramenteENaoEscreveNada) {
  if (std::filesystem::is_directory("/run/systemd/system"))
    GTEST_SKIP() << "systemd runs this machine: installing would be real";
  const std::filesystem::path unidade = "/etc/systemd/system/TarvexService.service";
  // A unit file already present would make the "writes nothing" check meaningless.
  ASSERT_FALSE(std::filesystem::exists(unidade));
  for (const char* acao : {"INSTALL", "UNINSTALL"}) {
    teste::Processo p({teste::Programa("ServiceTarvex"), acao});
    EXPECT_EQ(p.AguardarFim(5s), 1) << acao;
    EXPECT_NE(p.Saida().find("systemd não está em execução"), std::string::npos) << p.Saida();
    EXPECT_FALSE(std::filesystem::exists(unidade));
  }
  // SILENT keeps the failure exit code but suppresses all output.
  teste::Processo silencioso({teste::Programa("ServiceTarvex"), "INSTALL", "SILENT"});
  EXPECT_EQ(silencioso.AguardarFim(5s), 1);
  EXPECT_EQ(silencioso.Saida(), "");
}

// SIGUSR1 pauses and SIGUSR2 resumes. Each transition is confirmed in the log before the next
// signal is sent, so the signals never race one another.
TEST(Host, PausaEContinuacaoPorSinais) {
  teste::PastaTemporaria pasta;
  teste::GravarArquivo(pasta / "config.ini", "[Service]\nPorta=0\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  // Reads the first file found in Logs. The error_code overload turns a missing folder into an
  // empty string instead of an exception, so polling can start before the service creates the
  // folder.
  auto log = [&] {
    std::error_code erro;
    for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
      return teste::LerArquivo(e.path());
    return std::string();
  };
  ASSERT_TRUE(teste::EsperarAte([&] { return log().find("Serviço Start") != std::string::npos; }));
  servico.Sinalizar(SIGUSR1);
  ASSERT_TRUE(
      teste::EsperarAte([&] { return log().find("Serviço Pausado") != std::string::npos; }));
  servico.Sinalizar(SIGUSR2);
  ASSERT_TRUE(
      teste::EsperarAte([&] { return log().find("Serviço Continue") != std::string::npos; }));
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(2s), 0);
}

// SIGHUP, which log rotation sends, re-reads config.ini as "/paramupdate" does and says so; the
// service goes on and still stops in order.
TEST(Host, SighupRecarregaAConfiguracao) {
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  const std::string servico = "[Service]\nPorta=" + std::to_string(porta) + "\nAtivarLog=S\n";
  teste::GravarArquivo(pasta / "config.ini", servico + "[Balanca]\nIdBalanca=antes\n");
  teste::Processo processo({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_read_timeout(20s);
  // Returns an empty string when there is no response or the body is not a JSON object, so polling
  // tolerates a server that is not up yet.
  auto idBalanca = [&] {
    auto r = cliente.Get("/api/v1/balanca");
    if (!r) return std::string();
    const auto corpo = nlohmann::json::parse(r->body, nullptr, false);
    return corpo.is_object() ? corpo.value("IdBalanca", std::string()) : std::string();
  };
  // "antes" must be seen before the file is rewritten; otherwise a later "depois" could come from
  // startup rather than from the reload.
  ASSERT_TRUE(teste::EsperarAte([&] { return idBalanca() == "antes"; }, 20s)) << processo.Saida();

  teste::GravarArquivo(pasta / "config.ini", servico + "[Balanca]\nIdBalanca=depois\n");
  // config.ini is rewritten before SIGHUP so that the reload reads the new IdBalanca.
  processo.Sinalizar(SIGHUP);
  EXPECT_TRUE(teste::EsperarAte([&] { return idBalanca() == "depois"; }));
  auto logTem = [&](const std::string& parte) {
    return teste::EsperarAte(
        [&] { return teste::LogDoServico(pasta).find(parte) != std::string::npos; });
  };
  // Log lines end in CRLF, so the search includes "\r\n" in order to match the whole line.
  EXPECT_TRUE(logTem(" - Serviço Reload: config.ini relido (SIGHUP)\r\n"))
      << teste::LogDoServico(pasta);
  EXPECT_TRUE(logTem("PARÂMETROS ATUALIZADOS")) << teste::LogDoServico(pasta);

  processo.Sinalizar(SIGTERM);
  EXPECT_EQ(processo.AguardarFim(10s), 0) << processo.Saida();
  // The Stop line still appears after a reload, showing that the shutdown stays orderly.
  EXPECT_TRUE(logTem(" - Serviço Stop\r\n")) << teste::LogDoServico(pasta);
}

// The operator's pause holds through a configuration save: the manual monitor sends nothing,
// whatever the scale weighs, until the operator continues.
TEST(Host, SalvamentoNaoTiraAPausaDoOperador) {
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  teste::ReceptorWebhook receptor;
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(porta) +
                           "\nMonitorarBalancaManual=S\nIntervaloLeituraPesoMonitoraManual=100\n"
                           "IntervaloPosEnvioPesoAPI=100\n"
                           "[Balanca]\nModelo=2\nCompararPesoAnterior=S\nPorta=" +
                           simulador.Porta() + "\n[Webhook]\nURL=" + receptor.Endereco() +
                           "\nEndpointEnvioPeso=peso\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  // Only the *_Servico.log file is read, so other logs in the folder are ignored.
  auto log = [&] {
    std::error_code erro;
    for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
      if (e.path().filename().string().ends_with("_Servico.log"))
        return teste::LerArquivo(e.path());
    return std::string();
  };
  // Counts only the webhook posts that reach /peso.
  auto pesos = [&] {
    std::size_t n = 0;
    for (const auto& r : receptor.Recebidas()) n += r.alvo == "/peso";
    return n;
  };
  // At least one delivered weight proves that the monitor and the webhook work before the pause
  // starts.
  ASSERT_TRUE(teste::EsperarAte([&] { return pesos() > 0; }, 20s)) << servico.Saida();

  servico.Sinalizar(SIGUSR1);
  ASSERT_TRUE(
      teste::EsperarAte([&] { return log().find("Serviço Pausado") != std::string::npos; }));
  std::this_thread::sleep_for(500ms);  // a pass already under way ends
  const std::size_t antes = pesos();
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_read_timeout(20s);
  // Saving the scale's settings, which must answer 201, is the event that must not lift the pause.
  auto r = cliente.Post(
      "/api/v1/balanca",
      R"({"Modelo":2,"CompararPesoAnterior":true,"Porta":")" + simulador.Porta() + R"("})",
      "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << r->body;
  // Changes the weight so that an unpaused monitor would send. The 1.5 s wait spans many 100 ms
  // read intervals.
  simulador.Comando("peso 2,5");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(pesos(), antes) << "the save lifted the operator's pause";

  servico.Sinalizar(SIGUSR2);
  // After SIGUSR2, the changed weight is delivered again.
  EXPECT_TRUE(teste::EsperarAte([&] { return pesos() > antes; }, 10s));
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
}

}  // namespace
}  // namespace tarvex
