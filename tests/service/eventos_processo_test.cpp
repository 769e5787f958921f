// ServiceTarvex on a simulated Toledo over TCP with a live stream subscriber: the service reads
// the scale for the stream only while someone subscribes, and the weight and status changes
// reach the subscriber.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/cliente_sse.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The simulator's count of requests does not move over `janela`: nobody reads the scale.
bool SemLeituras(teste::SimuladorBalancaTeste& simulador, std::chrono::milliseconds janela) {
  const long antes = simulador.Requisicoes();
  std::this_thread::sleep_for(janela);
  return simulador.Requisicoes() == antes;
}

TEST(EventosProcesso, LeParaOsAssinantesSoEnquantoHaAssinantes) {
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  // The watchdog stays out of the way: once closed, the scale stays closed.
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(porta) +
                           "\nIntervaloEventosMs=50\nIntervaloVerificaBalanca=600000\n"
                           "[Balanca]\nModelo=2\nPorta=" +
                           simulador.Porta() +
                           "\nTimeOutLePeso=500\nQtdTentativasLeituraErro=2\n"
                           "IntervaloTentativasLeitura=50\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  ASSERT_TRUE(teste::EsperarAte([&] {
    return teste::LogDoServico(pasta).find("BALANÇA: Serviço conectado") != std::string::npos &&
           teste::AceitaConexao(porta);
  })) << servico.Saida();

  EXPECT_TRUE(SemLeituras(simulador, 600ms)) << "no subscriber, no reads";
  // The document lists the stream (and names the page); the page is served by the service.
  const std::string documento = teste::TrocarBruto(
      porta, "GET /swagger/doc/json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(documento.find("\"/api/v1/peso/eventos\":{\"get\""), std::string::npos) << documento;
  EXPECT_NE(documento.find("text/event-stream"), std::string::npos);
  EXPECT_NE(documento.find("/monitor"), std::string::npos);
  const std::string pagina =
      teste::TrocarBruto(porta, "GET /monitor HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(pagina.find("Content-Type: text/html"), std::string::npos) << pagina.substr(0, 400);
  EXPECT_NE(pagina.find("Intl.NumberFormat(\"pt-BR\""), std::string::npos)
      << "the browser's separators, not the service's machine's";
  EXPECT_EQ(pagina.find("http://"), std::string::npos) << "no external address";
  EXPECT_EQ(pagina.find("https://"), std::string::npos) << "no external address";
  {
    teste::ClienteSse cliente(porta);
    ASSERT_TRUE(cliente.AguardarTexto("data: {\"Status\":\"Conectado\"}")) << cliente.Recebido();
    EXPECT_NE(cliente.Recebido().find("data: {\"peso\":1.25,"), std::string::npos);
    cliente.Esquecer();
    EXPECT_EQ(simulador.Comando("peso 2,5").rfind("OK", 0), 0u);
    EXPECT_TRUE(cliente.AguardarTexto("event: peso\ndata: {\"peso\":2.5,")) << cliente.Recebido();
    const long requisicoes = simulador.Requisicoes();
    ASSERT_TRUE(teste::EsperarAte([&] { return simulador.Requisicoes() > requisicoes + 3; }))
        << "reads back to back while someone subscribes";
    // Nothing more is told while the weight stays.
    EXPECT_EQ(cliente.Recebido().find("event:", cliente.Recebido().find("2.5")), std::string::npos);
    const std::string metricas =
        teste::TrocarBruto(porta, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(metricas.find("\ntarvex_fluxo_assinantes 1\n"), std::string::npos) << metricas;
  }
  ASSERT_TRUE(teste::EsperarAte([&] { return SemLeituras(simulador, 300ms); }))
      << "the reads stop with the last subscriber";

  teste::ClienteSse cliente(porta);
  ASSERT_TRUE(cliente.AguardarTexto("data: {\"peso\":2.5,")) << cliente.Recebido();
  cliente.Esquecer();
  EXPECT_EQ(simulador.Comando("silencio").rfind("OK", 0), 0u);
  EXPECT_TRUE(cliente.AguardarTexto("data: {\"Status\":\"Desconectado\"}")) << cliente.Recebido();
  EXPECT_NE(cliente.Recebido().find("{\"codigo\":-9,"), std::string::npos) << cliente.Recebido();

  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(15s), 0) << servico.Saida();
}

}  // namespace
}  // namespace tarvex
