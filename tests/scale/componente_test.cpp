// Weight reads through the component against the real simulator, on a pseudo-terminal and on
// TCP: the exchange, the traffic log, no answer, and a peer that goes away mid-read.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using teste::SimuladorBalancaTeste;

// Expected both as the answer handed to the OnLePeso callback and as UltimaResposta, so the CR LF
// at its end is part of the answer.
const std::string kQuadro125 = "PS   1.250 kg\r\n";

// Whole milliseconds on the steady clock, truncated. The tests use it as an upper bound to show
// that a failure came without waiting out the read's deadline.
long long MilissegundosDesde(Relogio::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
}

// Whether some part of `texto` matches `mascara`, where "#" stands for any digit.
bool ContemPelaMascara(const std::string& texto, const std::string& mascara) {
  // Tries the mask at every start where it still fits in the text. A mask longer than the text
  // leaves no start, so the result is false. For example, "##:##" is found in "at 12:34" at start
  // 3.
  for (std::size_t inicio = 0; inicio + mascara.size() <= texto.size(); ++inicio) {
    std::size_t i = 0;
    for (; i < mascara.size(); ++i) {
      char c = texto[inicio + i];
      // "#" accepts any digit and every other mask character must match exactly. The first
      // mismatch breaks with i short of the mask size. The cast to unsigned char keeps bytes above
      // 127 from reaching isdigit as negative values.
      if (mascara[i] == '#' ? !std::isdigit(static_cast<unsigned char>(c)) : c != mascara[i]) break;
    }
    if (i == mascara.size()) return true;
  }
  return false;
}

// The generic model reading the simulator's frames (weight at positions 4 to 10).
void PrepararGenerica(TTvxBAL& bal, const std::string& porta) {
  // The generic model sends ENQ as its request, as the TX line checked in the log test shows.
  bal.Modelo(TTvxBALModelo::balGenerica);
  bal.PosIni(4);
  bal.PosFim(7);
  bal.Porta(porta);
}

// Runs each test on a pseudo-terminal and on TCP.
class ComponenteTest : public testing::TestWithParam<const char*> {
 protected:
  // The test parameter picks the transport options, and any extras for the simulator follow them.
  std::vector<std::string> Opcoes(std::vector<std::string> extras = {}) const {
    std::vector<std::string> opcoes = std::string(GetParam()) == "pty"
                                          ? std::vector<std::string>{"--pty"}
                                          : std::vector<std::string>{"--tcp", "0"};
    opcoes.insert(opcoes.end(), extras.begin(), extras.end());
    return opcoes;
  }
  // Each test gets its own folder for the traffic log.
  teste::PastaTemporaria pasta_;
};

TEST_P(ComponenteTest, LePesoAbreLeFechaEAvisaComOsValoresDaLeitura) {
  SimuladorBalancaTeste simulador(Opcoes({"--peso", "1.25"}));
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  bal.ArqLOG((pasta_ / "balanca.log").string());
  int avisos = 0;
  double pesoAvisado = 0;
  std::string respostaAvisada;
  // It starts true, so finding it false proves the callback ran and saw the component already
  // closed.
  bool ativoNoAviso = true;
  bal.OnLePeso([&](double peso, const std::string& resposta) {
    ++avisos;
    pesoAvisado = peso;
    respostaAvisada = resposta;
    ativoNoAviso = bal.Ativo();
  });

  // On an inactive component, LePeso opens the port, sends one request, reads, closes and calls
  // the callback once.
  EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
  EXPECT_EQ(avisos, 1);
  EXPECT_DOUBLE_EQ(pesoAvisado, 1.25);
  EXPECT_EQ(respostaAvisada, kQuadro125);
  EXPECT_EQ(bal.UltimaResposta(), kQuadro125);
  EXPECT_FALSE(bal.Ativo());
  EXPECT_FALSE(ativoNoAviso);
  EXPECT_FALSE(bal.Device().Ativo());
  EXPECT_EQ(simulador.Requisicoes(), 1);

  // The traffic log is written apart from the exchange (see LogParadoNaoSeguraALeitura), so it is
  // flushed before the file is read.
  bal.DescarregarLog();
  std::string log = teste::LerArquivo(pasta_ / "balanca.log");
  // With "#" as any digit, hora matches a time such as 09:15:02:345, and data is the prefix that
  // opens each log line.
  const std::string hora = "##:##:##:###", data = "-- ##/## " + hora + " - ";
  // The opening banner: a line of 80 dashes, then the ATIVAR line with model, port and the serial
  // settings.
  EXPECT_TRUE(ContemPelaMascara(log, data + "\r\n" + std::string(80, '-') +
                                         "\r\nATIVAR - ##/##/## " + hora +
                                         " - Modelo: Generica - Porta: " + simulador.Porta() +
                                         "         Device: BAUD=9600 DATA=8 "))
      << log;
  EXPECT_TRUE(ContemPelaMascara(log, data + " - " + hora + " TX -> \x05\r\n")) << log;
  EXPECT_TRUE(ContemPelaMascara(log, data + " - " + hora + " RX <- " + kQuadro125 + "\r\n")) << log;
  EXPECT_NE(log.find(" - Resposta: " + kQuadro125 + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("              UltimoPesoLido: 1.25 - Resposta: "), std::string::npos);
}

TEST_P(ComponenteTest, SemRespostaDaMenos9ELogaALinhaDeLeitura) {
  SimuladorBalancaTeste simulador(Opcoes());
  // With the simulator silenced, the read can only end at its deadline.
  ASSERT_EQ(simulador.Comando("silencio"), "OK silencio");
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  bal.ArqLOG((pasta_ / "balanca.log").string());
  // No answer gives kSemLeitura and an empty last answer, and the component is left closed.
  EXPECT_EQ(bal.LePeso(150), kSemLeitura);
  EXPECT_EQ(bal.UltimaResposta(), "");
  EXPECT_FALSE(bal.Ativo());
  bal.DescarregarLog();
  std::string log = teste::LerArquivo(pasta_ / "balanca.log");
  EXPECT_NE(log.find(" -               UltimoPesoLido: -9 - Resposta: \r\n"), std::string::npos)
      << log;
}

TEST_P(ComponenteTest, PeerQueSomeNoMeioDaLeituraDaMenos9SemEsperarOPrazo) {
  // The simulator's answer would take 3000 ms. The peer is dropped after 400 ms, so a read still
  // running near 2500 ms would mean it waited for the delay or the deadline instead of seeing the
  // peer go.
  SimuladorBalancaTeste simulador(Opcoes({"--peso", "1.25", "--atraso", "3000"}));
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  std::thread derruba([&] {
    std::this_thread::sleep_for(400ms);
    simulador.Comando("derrubar");
  });
  auto inicio = Relogio::now();
  EXPECT_EQ(bal.LePeso(5000), kSemLeitura);
  EXPECT_LT(MilissegundosDesde(inicio), 2500);
  derruba.join();
  EXPECT_FALSE(bal.Ativo());
}

TEST_P(ComponenteTest, InstavelRepeteOPedidoAtePrazo) {
  SimuladorBalancaTeste simulador(Opcoes({"--peso", "2"}));
  // An unstable scale makes LePeso send its request again until the 200 ms deadline, then return
  // kPesoInstavel.
  ASSERT_EQ(simulador.Comando("instavel"), "OK instavel");
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  EXPECT_EQ(bal.LePeso(200), kPesoInstavel);
  EXPECT_GE(simulador.Requisicoes(), 2);
  ASSERT_EQ(simulador.Comando("estavel"), "OK estavel");
  EXPECT_DOUBLE_EQ(bal.LePeso(600), 2);
}

INSTANTIATE_TEST_SUITE_P(Portas, ComponenteTest, testing::Values("pty", "tcp"));

// The component was activated by the caller, so the failed read leaves it active. Only Desativar
// followed by a new read makes a fresh connection.
TEST(ComponenteTcpTest, ConexaoDerrubadaFalhaNoEnvioSeguinteEReabrirReconecta) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "3.5"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  bal.Ativar();
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 3.5);
  ASSERT_EQ(simulador.Comando("derrubar").rfind("OK derrubar", 0), 0u);
  // The request of the next read is the send that finds the connection gone.
  EXPECT_THROW(bal.LePeso(1000), ErroDispositivo);
  EXPECT_TRUE(bal.Ativo());
  bal.Desativar();
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 3.5);
}

// With a zero deadline nothing is sent, and the answer is the unstable code. ComBAL hands the test
// the model's driver.
TEST(ComponenteTcpTest, AguardarPesoValidoComPrazoZeroNaoEnviaNada) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "1"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  bal.Ativar();
  EXPECT_EQ(bal.ComBAL([](TTvxBALClass& driver) { return driver.AguardarPesoValido(0, true); }),
            kPesoInstavel);
  EXPECT_EQ(simulador.Requisicoes(), 0);
}

// The opening error reaches the caller with the port in its text. Both activation and the
// monitoring setting stay as they were.
TEST(ComponenteLocalTest, ErroDeAberturaPropagaEDeixaOComponenteComoEstava) {
  TTvxBAL bal;
  bal.Porta("/dev/ttyTarvexNaoExiste");
  bal.MonitorarBalanca(true);
  try {
    bal.LePeso(100);
    ADD_FAILURE();
  } catch (const ErroDispositivo& erro) {
    EXPECT_STREQ(erro.what(), "Porta /dev/ttyTarvexNaoExiste não encontrada");
  }
  EXPECT_FALSE(bal.Ativo());
  EXPECT_TRUE(bal.MonitorarBalanca());
}

// The traffic log is written off the exchange: a log file that takes nothing (a share that
// stopped answering) neither holds the read up nor loses its lines once it answers again.
TEST(ComponenteLocalTest, LogParadoNaoSeguraALeitura) {
  teste::PastaTemporaria pasta;
  teste::ArquivoParado parado(pasta / "balanca.log");
  TTvxBAL bal;
  bal.Porta("NULL");
  bal.ArqLOG(parado.Caminho().string());
  // The read runs on its own thread, so a log write that blocked it would show as a future not
  // ready after 3 s instead of hanging the test.
  auto leitura = std::async(std::launch::async, [&] { return bal.LePeso(100); });
  const bool leuSemEsperar = leitura.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  const std::string log = parado.Ler();
  EXPECT_TRUE(leuSemEsperar);
  EXPECT_EQ(leitura.get(), 0);
  EXPECT_NE(log.find("TX -> "), std::string::npos) << log;
  EXPECT_NE(log.find("UltimoPesoLido: 0"), std::string::npos) << log;
}

TEST(ComponenteLocalTest, GravarLogTratadoNaoVaiParaOArquivo) {
  teste::PastaTemporaria pasta;
  TTvxBAL bal;
  bal.Porta("NULL");
  bal.ArqLOG((pasta / "balanca.log").string());
  std::vector<std::string> linhas;
  // A handler that sets tratado keeps that line out of the file. Here only the request line is
  // marked, so the file has RX but no TX.
  bal.OnGravarLog([&](const std::string& linha, bool& tratado) {
    linhas.push_back(linha);
    tratado = linha.find("TX ->") != std::string::npos;
  });
  EXPECT_EQ(bal.LePeso(100), 0);  // the null port answers nothing at once: the generic 0
  bal.DescarregarLog();
  std::string log = teste::LerArquivo(pasta / "balanca.log");
  EXPECT_EQ(log.find("TX ->"), std::string::npos);
  EXPECT_NE(log.find("RX <- "), std::string::npos);
  // The first line handed to the handler is the opening banner, so the request line is the second.
  ASSERT_GE(linhas.size(), 3u);
  EXPECT_NE(linhas[1].find("TX ->"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
