/*
 * Starts the Linux service as its own process against a scale simulator, with a config.ini written
 * into a temporary folder, and waits until its port accepts connections. It then runs the shared
 * table of HTTP checks, checks that the service added a key to the file, and stops it with
 * SIGTERM. A clean stop is an exit code of 0 within ten seconds.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/comum/verificacoes_http.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The basic checks that the Windows build passes under Wine, here against the Linux service.
TEST(VerificacoesHttp, ServicoLinuxPassaATabelaBasica) {
  // The simulator is asked for a TCP port, and the config below reads that port back through
  // Porta().
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  // The webhook URL is a loopback address, so any send the service makes stays on this machine.
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(porta) +
                           "\n[Balanca]\nIdBalanca=DEMO\nModelo=2\nPorta=" + simulador.Porta() +
                           "\nTimeOutLePeso=1000\n[Webhook]\nURL=http://127.0.0.1:9\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  // The service's output is attached on failure, so a service that never opened its port shows
  // why.
  ASSERT_TRUE(teste::EsperarAte([&] { return teste::AceitaConexao(porta); }, 20s))
      << servico.Saida();
  // Each failed check is reported separately, so one run lists all of them rather than stopping at
  // the first.
  for (const auto& falha : teste::ConferirVerificacoes(porta)) ADD_FAILURE() << falha;
  // The config written above has no EndpointEnvioPeso, so this line can only be one the service
  // wrote into the file itself.
  EXPECT_NE(teste::LerArquivo(pasta / "config.ini").find("EndpointEnvioPeso=pesos\n"),
            std::string::npos);
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
}

}  // namespace
}  // namespace tarvex
