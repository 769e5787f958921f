// The single-request models on the wire: the request bytes, purges and wait of each, the lines
// they log, and every situation each one reads from its simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "scale/esperas.h"
#include "scale/tvx_bal.h"
#include "tests/comum/simulador.h"
#include "tests/scale/apoio_balanca.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using simulacao::SituacaoBalanca;
using teste::BalancaRoteirizada;

// ENQ as a one-character string, the request most rows in kModelos expect.
const std::string kEnq(1, ENQ);

// The index of the first log line that contains `parte`, from `desde` on; -1 when none.
int LinhaCom(const std::vector<std::string>& linhas, const std::string& parte, int desde = 0) {
  for (int i = desde; i < static_cast<int>(linhas.size()); ++i)
    if (linhas[static_cast<std::size_t>(i)].find(parte) != std::string::npos) return i;
  return -1;
}

// One row per single-request model: its expected wire events after opening, and how long its read
// must last at the least.
struct ModeloDePedidoUnico {
  TTvxBALModelo modelo;
  // What the frame does on the wire after opening (which purges): purges and requests in order.
  std::vector<std::string> eventos;
  // Defaults to the protocol wait; the Urano POP row sets 600 ms.
  std::chrono::milliseconds espera = esperas::kProtocolo;
};

// Lets gtest print a parameter as its model's name instead of raw bytes.
std::ostream& operator<<(std::ostream& saida, const ModeloDePedidoUnico& caso) {
  return saida << RegistroDoModelo(caso.modelo).nome;
}

const std::vector<std::string> kPedidoEnq = {"limpar", "pedido " + kEnq};

// The Marte row sends ENQ first and then D05, each after a purge; the test below leaves ENQ
// unanswered so the model has to get as far as D05.
const ModeloDePedidoUnico kModelos[] = {
    {TTvxBALModelo::balMagna, {"limpar", "pedido P"}},
    {TTvxBALModelo::balDigitron, kPedidoEnq},
    {TTvxBALModelo::balMagellan, {"limpar", "pedido W"}},
    {TTvxBALModelo::balUranoPOP, kPedidoEnq, 600ms},
    {TTvxBALModelo::balSaturno, kPedidoEnq},
    {TTvxBALModelo::balAFTS, kPedidoEnq},
    {TTvxBALModelo::balMicheletti, kPedidoEnq},
    {TTvxBALModelo::balAlfa, kPedidoEnq},
    {TTvxBALModelo::balDigitron_UL, kPedidoEnq},
    {TTvxBALModelo::balLibratekWT3000IR, kPedidoEnq},
    {TTvxBALModelo::balWeightechWT27R_ETH, kPedidoEnq},
    {TTvxBALModelo::balCapital, kPedidoEnq},
    {TTvxBALModelo::balMarte, {"limpar", "pedido " + kEnq, "limpar", "pedido D05"}},
    {TTvxBALModelo::balSiciliano, kPedidoEnq},
};

class PedidoUnicoTest : public testing::TestWithParam<ModeloDePedidoUnico> {};

// The scale answers only the request the model must send: a wrong one reads -9.
TEST_P(PedidoUnicoTest, LimpaPedeEsperaELeOQuadroEstavel) {
  const auto& caso = GetParam();
  const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(caso.modelo);
  ASSERT_NE(perfil, nullptr);
  teste::RegionalDeTeste regional('.');
  BalancaRoteirizada balanca(caso.modelo);
  balanca.bal.PosIni(perfil->posIni);
  balanca.bal.PosFim(perfil->posFim);
  // The simulator profile's own stable frame for 3.75 kg, so the script and the simulator send the
  // same bytes.
  const std::string quadro = *perfil->quadro(SituacaoBalanca::Estavel, 3.75);
  // The request to answer is the text of the last event after "pedido "; for Marte that is D05.
  const std::string pedidoRespondido = caso.eventos.back().substr(std::string("pedido ").size());
  // Earlier requests get silence; i starts at 1 past the opening purge and stops before the last
  // event, so for Marte only the ENQ at i = 1 is silenced.
  for (std::size_t i = 1; i + 1 < caso.eventos.size(); ++i)
    if (caso.eventos[i].starts_with("pedido ")) balanca.roteiro->Calar(caso.eventos[i].substr(7));
  balanca.roteiro->Responder(pedidoRespondido, quadro);

  const auto inicio = Relogio::now();
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 3.75);
  // Even with an immediate answer, the read lasts at least the model's wait.
  EXPECT_GE(Relogio::now() - inicio, DuracaoDaEspera(caso.espera));
  // The opening adds its purge before the model's own events.
  std::vector<std::string> esperados{"limpar"};  // the opening
  esperados.insert(esperados.end(), caso.eventos.begin(), caso.eventos.end());
  // Any extra purge or request, or one missing, changes this list.
  EXPECT_EQ(balanca.roteiro->Eventos(), esperados);
  // Each TX line must follow the previous one, in the same order as the requests in the row.
  int anterior = 0;
  for (const auto& evento : caso.eventos) {
    if (!evento.starts_with("pedido ")) continue;
    const int tx = LinhaCom(balanca.linhas, " TX -> " + evento.substr(7), anterior + 1);
    EXPECT_GT(tx, anterior) << evento;
    anterior = tx;
  }
  // The received frame is logged after the last request.
  EXPECT_GT(LinhaCom(balanca.linhas, " RX <- " + quadro, anterior), anterior);
}

INSTANTIATE_TEST_SUITE_P(Modelos, PedidoUnicoTest, testing::ValuesIn(kModelos));

TEST(PedidoUnicoUranoPOPTest, EsperaOBastanteParaARespostaInteira) {
  // A piece that a 200 ms wait would leave out arrives within the Urano POP's 600 ms.
  BalancaRoteirizada balanca(TTvxBALModelo::balUranoPOP);
  // The second piece arrives 450 ms later (through DuracaoDaEspera), inside the Urano POP's 600 ms
  // wait.
  const auto segundoPedaco = DuracaoDaEspera(450ms);
  balanca.roteiro->Trocar({kEnq, {{"PESO L: 01.2"}, {"50kg\r\n", segundoPedaco}}});
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 1.25);
  // The answer is both pieces joined.
  EXPECT_EQ(balanca.bal.UltimaResposta(), "PESO L: 01.250kg\r\n");
}

TEST(PedidoUnicoSicilianoTest, LinhaDaLeituraNomeiaOUltimoTipoDeQuadro) {
  teste::RegionalDeTeste regional(',');
  BalancaRoteirizada balanca(TTvxBALModelo::balSiciliano);
  const std::string ip09 =
      "\x02"
      "ABC 01.250XYZ\x03";
  const std::string ip10 =
      "\x02"
      "AB 10,000     02,000\x03";
  // One scripted exchange per read below, in order: silence, IP09 frame, IP10 frame, silence.
  balanca.roteiro->Calar(kEnq).Responder(kEnq, ip09).Responder(kEnq, ip10).Calar(kEnq);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(50), kSemLeitura);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 1.25);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 8);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(50), kSemLeitura);

  const auto& linhas = balanca.linhas;
  // Before any frame the protocol is logged as undefined; after the IP10 read, a failed read still
  // names the last frame type it saw.
  const int antes = LinhaCom(linhas, "UltimoPesoLido: -9 - Resposta:  - Protocolo: Não Definido");
  const int lido09 = LinhaCom(linhas, "              UltimoPesoLido: 1,25 - Resposta: " + ip09 +
                                          " - Protocolo: Protocolo IP09");
  const int lido10 = LinhaCom(linhas, "              UltimoPesoLido: 8 - Resposta: " + ip10 +
                                          " - Protocolo: Protocolo IP10");
  const int depois =
      LinhaCom(linhas, "UltimoPesoLido: -9 - Resposta:  - Protocolo: Protocolo IP10");
  // Four checks in one expression, so a single message can print every log line when the order is
  // wrong.
  EXPECT_TRUE(antes >= 0 && lido09 > antes && lido10 > lido09 && depois > lido10)
      << testing::PrintToString(linhas);
}

TEST(PedidoUnicoMarteTest, BrancosNasPosicoesDaoMenos9) {
  // As the generic scale: no weight where the positions say is no reading.
  BalancaRoteirizada balanca(TTvxBALModelo::balMarte);
  balanca.bal.PosIni(5);
  balanca.bal.PosFim(7);
  // The ENQ is silenced, so only D05 gets an answer, and that answer has blanks where the weight
  // belongs.
  balanca.roteiro->Calar(kEnq).Responder("D05", "PB:         kg\r\n");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), kSemLeitura);
  // The blank answer is still kept as UltimaResposta.
  EXPECT_EQ(balanca.bal.UltimaResposta(), "PB:         kg\r\n");
}

// A component of `modelo` on a simulator of the same model.
struct BalancaSimulada {
  explicit BalancaSimulada(const simulacao::PerfilSimulado& perfil)
      : simulador({"--tcp", "0", "--modelo", std::to_string(static_cast<int>(perfil.modelo)),
                   "--peso", "12.5"}) {
    // The simulator is declared before bal, so it is already running when this body gives its port
    // to bal; destruction is the reverse, so bal closes before the simulator ends.
    bal.Modelo(perfil.modelo);
    bal.PosIni(perfil.posIni);
    bal.PosFim(perfil.posFim);
    bal.Porta(simulador.Porta());
    bal.Ativar();
  }
  teste::SimuladorBalancaTeste simulador;
  TTvxBAL bal;
};

TEST_P(PedidoUnicoTest, LeDoSimuladorCadaSituacaoQueOModeloEnvia) {
  const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(GetParam().modelo);
  ASSERT_NE(perfil, nullptr);
  teste::RegionalDeTeste regional('.');
  BalancaSimulada balanca(*perfil);
  const std::pair<SituacaoBalanca, const char*> situacoes[] = {
      {SituacaoBalanca::Estavel, "estavel"},
      {SituacaoBalanca::Instavel, "instavel"},
      {SituacaoBalanca::Negativo, "negativo"},
      {SituacaoBalanca::Sobrecarga, "sobrecarga"}};
  int lidas = 0;
  for (const auto& [situacao, comando] : situacoes) {
    // Situations that the profile has no frame for are skipped.
    if (!perfil->quadro(situacao, 12.5)) continue;
    SCOPED_TRACE(comando);
    // The simulator acknowledges each change of situation with "OK " followed by the command.
    ASSERT_EQ(balanca.simulador.Comando(comando), std::string("OK ") + comando);
    // The expected value comes from the profile too, so any special result a situation has is
    // checked against what the profile says.
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), perfil->leitura(situacao, 12.5));
    ++lidas;
  }
  // Each read sends exactly one request, so the simulator's count must equal the number of reads.
  EXPECT_GE(lidas, 2);
  EXPECT_EQ(balanca.simulador.Requisicoes(), lidas);
}

}  // namespace
}  // namespace tarvex
