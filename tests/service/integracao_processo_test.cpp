/*
 * Holds docs/integracao.md to the running service. Its table of status codes must quote the texts
 * that TextoStatusPeso produces. Its JavaScript receiver example is cut out of the Markdown, run
 * under node, and must print what a live ServiceTarvex sends it. The second test chains three
 * processes: node on a free port, the scale simulator, and the service with its webhook URL
 * pointing at node. The lines node prints are then awaited in its output.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/aplicacao/inicializar.h"
#include "service/nucleo/textos.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

std::string DocumentoDeIntegracao() {
  return teste::LerArquivo(std::filesystem::path(TARVEX_FONTE_DIR) / "docs/integracao.md");
}

// The first block of `linguagem` in a Markdown text.
std::string Bloco(const std::string& texto, const std::string& linguagem) {
  // Returns the text between the first "```js\n"-style fence and the next closing fence, or an
  // empty string when no such fence exists. If the closing fence is missing, find returns npos and
  // substr runs to the end of the text.
  const std::string abertura = "```" + linguagem + "\n";
  const auto inicio = texto.find(abertura);
  if (inicio == std::string::npos) return {};
  const auto corpo = inicio + abertura.size();
  return texto.substr(corpo, texto.find("```", corpo) - corpo);
}

TEST(DocumentoDeIntegracao, TabelaDosCodigosTrazOsTextosDoServico) {
  const std::string documento = DocumentoDeIntegracao();
  for (int codigo : {-1, -2, -9, -10}) {
    SCOPED_TRACE(codigo);
    // The document writes the minus sign as "−" rather than an ASCII hyphen, so code -1 is
    // searched for as "| −1 |".
    const std::string linha = "| −" + std::to_string(-codigo) + " |";
    const auto inicio = documento.find(linha);
    ASSERT_NE(inicio, std::string::npos);
    // The rest of that table row, up to its newline.
    const std::string resto = documento.substr(inicio, documento.find('\n', inicio) - inicio);
    EXPECT_NE(resto.find("`" + TextoStatusPeso(codigo, "TarvexService") + "`"), std::string::npos)
        << resto;
  }
}

// The receiver of the document, run as a reader would run it, against the service with the
// manual monitor on.
TEST(DocumentoDeIntegracao, ReceptorDeExemploImprimeOPesoDaBalanca) {
  teste::PastaTemporaria pasta;
  const std::string receptor = Bloco(DocumentoDeIntegracao(), "js");
  ASSERT_FALSE(receptor.empty());
  teste::GravarArquivo(pasta / "receptor.js", receptor);
  const int portaReceptor = teste::PortaLivre();
  // exec makes the shell become node, so the later SIGTERM reaches node itself. PORTA passes the
  // listening port through the environment.
  teste::Processo node({"/bin/sh", "-c", "exec node '" + (pasta / "receptor.js").string() + "'"},
                       {"PORTA=" + std::to_string(portaReceptor)});
  // Waits until node accepts connections before the service starts, so the first status
  // notification is not lost.
  ASSERT_TRUE(teste::EsperarAte([&] { return teste::AceitaConexao(portaReceptor); }))
      << node.Saida();

  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(porta) +
                           "\nMonitorarBalancaManual=S\nIntervaloLeituraPesoMonitoraManual=200\n"
                           "[Balanca]\nCompararPesoAnterior=S\nIdBalanca=DEMO\nModelo=2\nPorta=" +
                           simulador.Porta() +
                           "\nTimeOutLePeso=1000\n"
                           "[Webhook]\nURL=http://127.0.0.1:" +
                           std::to_string(portaReceptor) +
                           "\nEndpointEnvioPeso=peso\nEndpointEnvioStatus=status\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});

  auto imprimiu = [&](const std::string& linha) {
    return teste::EsperarAte([&] { return node.Saida().find(linha) != std::string::npos; }, 15s);
  };
  EXPECT_TRUE(imprimiu("status Conectado: BALANÇA: Serviço conectado com a porta: "))
      << node.Saida();
  // The first weight goes out with 0 as its previous value. The simulator takes a decimal comma,
  // as in "12,5", and the receiver prints a point.
  EXPECT_TRUE(imprimiu("peso 1.25 kg (anterior 0) ocupado\n")) << node.Saida();
  simulador.Comando("peso 12,5");
  EXPECT_TRUE(imprimiu("peso 12.5 kg (anterior 1.25) ocupado\n")) << node.Saida();

  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
  node.Sinalizar(SIGTERM);
}

}  // namespace
}  // namespace tarvex
