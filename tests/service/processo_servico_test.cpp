#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "tests/comum/apoio.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using teste::LerArquivo;
using teste::Linhas;

// The day's service log of a folder (the only "*_Servico.log" in Logs).
bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

// The test holds the default port itself, so the service always finds it in use. Another test's
// program may have it for a moment (ports the kernel hands out include it): the test waits for
// that to end. A program that keeps it (`make run`) holds it as well as the test would.
std::unique_ptr<teste::PortaOcupada> OcuparPortaPadrao() {
  std::unique_ptr<teste::PortaOcupada> ocupada;
  teste::EsperarAte(
      [&] {
        try {
          ocupada = std::make_unique<teste::PortaOcupada>(50994);
        } catch (const std::exception&) {
        }
        return ocupada != nullptr;
      },
      15s);
  return ocupada;
}

// A fresh installation listens on the default port. The whole start-up up to the listen is seen,
// then the port-in-use end with its framed lines.
TEST(ProcessoServico, PastaVaziaCriaConfigERelatorioNaPortaPadrao) {
  const auto ocupada = OcuparPortaPadrao();
  ASSERT_TRUE(ocupada || teste::AceitaConexao(50994)) << "port 50994 neither free nor listened on";
  teste::PastaTemporaria pasta;
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  EXPECT_EQ(servico.AguardarFim(20s), 1) << servico.Saida();

  EXPECT_EQ(LerArquivo(pasta / "config.ini"),
            "[Service]\nPorta=50994\nAtivarLog=S\nMonitorarBalancaManual=N\n"
            "IntervaloLeituraPesoMonitoraManual=500\nIntervaloPosEnvioPesoAPI=1500\n"
            "IntervaloVerificaBalanca=5000\nPeriodoArmazenamentoLog=15\n");
  struct stat st {};
  ASSERT_EQ(::stat((pasta / "config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new config.ini is its owner's alone";
  std::string nomeLog;
  for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs"))
    nomeLog = e.path().filename().string();
  EXPECT_TRUE(std::regex_match(nomeLog, std::regex(R"(20\d{6}_Servico\.log)"))) << nomeLog;

  auto log = teste::LogDoServico(pasta);
  EXPECT_TRUE(Contem(log, "INÍCIO DO SERVIÇO - PARAMETRIZAÇÃO ATUAL"));
  EXPECT_TRUE(Contem(log, "  Porta do serviço: 50994"));
  EXPECT_TRUE(Contem(log, "ERRO: Nenhum Modelo de balança foi configurado."));
  EXPECT_TRUE(Contem(log, "ERRO: Nenhuma Porta de balança foi configurado."));
  EXPECT_TRUE(Contem(log, "ERRO: A URL do WebHook para envio de peso não foi configurada."));
  EXPECT_TRUE(Contem(log, "ERRO: A Endpoint para Envio do Peso do WebHook não foi configurada."));
  EXPECT_FALSE(Contem(log, "ERRO: A Porta do serviço não foi definida."));
  EXPECT_FALSE(Contem(log, "AVISO:")) << "a new file gives no token away";
  EXPECT_TRUE(Contem(log, "Acesso ao Swagger: http://localhost:50994//swagger/doc/html#/"));
  EXPECT_TRUE(Contem(log, "Falha ao iniciar o servidor: a porta 50994 já está em uso."));
}

// A start and a stop on a free port: the log ends with the stop, nothing after the logger goes.
TEST(ProcessoServico, ParaComSigtermEMaisNadaDepoisDoLogger) {
  teste::PastaTemporaria pasta;
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(teste::PortaLivre()) + "\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  ASSERT_TRUE(teste::EsperarAte([&] {
    return Contem(teste::LogDoServico(pasta), "Serviço Start");
  })) << servico.Saida();
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
  std::vector<std::string> mensagens;
  for (const auto& linha : Linhas(teste::LogDoServico(pasta)))
    mensagens.push_back(linha.substr(20));
  EXPECT_EQ(teste::Ultimas(mensagens, 3), teste::LinhasDaParada())
      << "nothing is written after the logger is freed";
}

TEST(ProcessoServico, LocalComVirgulaFormataORelatorioComVirgula) {
  teste::PastaTemporaria pasta;
  teste::GravarArquivo(pasta / "config.ini", "[Service]\nPorta=0\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()},
                          {"LC_ALL=pt_BR.UTF-8", "LANG=pt_BR.UTF-8"});
  ASSERT_TRUE(teste::EsperarAte([&] {
    return Contem(teste::LogDoServico(pasta), "Serviço Start");
  })) << servico.Saida();
  auto log = teste::LogDoServico(pasta);
  EXPECT_TRUE(Contem(log, "  Margem de Tolerância para Variação de Peso: 0,0029")) << log;
  EXPECT_TRUE(Contem(log, "  Peso minimo para ser enviado a API: 0,005"));
  servico.Sinalizar(SIGINT);
  EXPECT_EQ(servico.AguardarFim(2s), 0);
}

TEST(ProcessoServico, ParadaRapidaComIntervalosLongosEMonitorManual) {
  teste::PastaTemporaria pasta;
  teste::GravarArquivo(
      pasta / "config.ini",
      "[Service]\nPorta=0\nMonitorarBalancaManual=S\n"
      "IntervaloVerificaBalanca=600000\nIntervaloLeituraPesoMonitoraManual=600000\n"
      "[Webhook]\nURL=http://127.0.0.1:9\nEndpointEnvioPeso=peso\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  ASSERT_TRUE(teste::EsperarAte([&] {
    return Contem(teste::LogDoServico(pasta), "Serviço Start");
  })) << servico.Saida();
  auto antes = std::chrono::steady_clock::now();
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(5s), 0);
  // The manual monitor's stop waits its one second; nothing waits out an interval.
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 2500ms);
  std::vector<std::string> mensagens;
  for (const auto& linha : Linhas(teste::LogDoServico(pasta)))
    mensagens.push_back(linha.substr(20));
  // The monitor's own lines (its probe of the unreachable endpoint) may fall in between.
  const std::vector<std::string> parada = {"Serviço Stop", "TMonitorBalancaThread - Pause",
                                           "TMonitorBalancaThread - Destroy",
                                           "TMonitorarPesoBalancaThread - Pause"};
  auto posicao = mensagens.begin();
  for (const auto& esperada : parada) {
    posicao = std::find(posicao, mensagens.end(), esperada);
    ASSERT_NE(posicao, mensagens.end()) << esperada << " missing or out of order";
  }
}

TEST(ProcessoServico, AjudaVersaoEOpcaoDesconhecida) {
  teste::Processo ajuda({teste::Programa("ServiceTarvex"), "--help"});
  EXPECT_EQ(ajuda.AguardarFim(5s), 0);
  EXPECT_TRUE(Contem(ajuda.Saida(), "--dir"));
  teste::Processo versao({teste::Programa("ServiceTarvex"), "--version"});
  EXPECT_EQ(versao.AguardarFim(5s), 0);
  EXPECT_TRUE(std::regex_search(versao.Saida(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
  teste::Processo errado({teste::Programa("ServiceTarvex"), "--nada"});
  EXPECT_EQ(errado.AguardarFim(5s), 2);
}

}  // namespace
}  // namespace tarvex
