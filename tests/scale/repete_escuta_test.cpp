// The reads of the models that repeat their request until the scale settles and of the models
// that only listen, on a scripted scale: what each sends, purges and logs, and when it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/scale/apoio_balanca.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using teste::BalancaRoteirizada;

// ENQ as a one-character string, the request most repeating models send.
const std::string kEnq(1, ENQ);

// Finds a match anywhere in the log, regardless of order.
bool AlgumaLinhaCom(const std::vector<std::string>& linhas, const std::string& parte) {
  for (const auto& linha : linhas)
    if (linha.find(parte) != std::string::npos) return true;
  return false;
}

// Each repeating model with its request, one unstable answer and one stable answer of 1.25 kg.
struct ModeloQueRepete {
  TTvxBALModelo modelo;
  std::string pedido;
  std::string instavel;
  std::string estavel;
};

// Lets gtest print a parameter as its model's name.
std::ostream& operator<<(std::ostream& saida, const ModeloQueRepete& caso) {
  return saida << RegistroDoModelo(caso.modelo).nome;
}

// STX and ETX as one-character strings, for building the frames below.
const std::string kStx(1, STX), kEtx(1, ETX);

class RepeteAteAssentarTest : public testing::TestWithParam<ModeloQueRepete> {};

TEST_P(RepeteAteAssentarTest, ReenviaOPedidoEnquantoInstavelEParaNoPrimeiroEstavel) {
  const auto& caso = GetParam();
  // A comma decimal separator, matching the Urano frames' "0001,250".
  teste::RegionalDeTeste regional(',');
  BalancaRoteirizada balanca(caso.modelo);
  // Three unstable answers and then a stable one, so a correct read sends exactly four requests.
  for (int i = 0; i < 3; ++i) balanca.roteiro->Responder(caso.pedido, caso.instavel);
  balanca.roteiro->Responder(caso.pedido, caso.estavel);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(3000), 1.25);
  EXPECT_TRUE(balanca.roteiro->Cumprido());
  EXPECT_EQ(balanca.roteiro->Pedidos(), 4) << testing::PrintToString(balanca.roteiro->Eventos());
  // Every pass purges before its request.
  const auto eventos = balanca.roteiro->Eventos();
  // Checks every request, including the first after the opening purge, against the event just
  // before it.
  for (std::size_t i = 1; i < eventos.size(); ++i)
    if (eventos[i].rfind("pedido", 0) == 0) {
      EXPECT_EQ(eventos[i - 1], "limpar") << i;
    }
}

TEST_P(RepeteAteAssentarTest, BalancaQueNuncaAssentaDaInstavelNoPrazo) {
  const auto& caso = GetParam();
  teste::RegionalDeTeste regional(',');
  BalancaRoteirizada balanca(caso.modelo);
  // More answers than a 150 ms read can use, so only the deadline can end it.
  for (int i = 0; i < 100; ++i) balanca.roteiro->Responder(caso.pedido, caso.instavel);
  const auto inicio = Relogio::now();
  EXPECT_EQ(balanca.bal.LePeso(150), kPesoInstavel);
  EXPECT_GE(balanca.roteiro->Pedidos(), 2);
  // Stops promptly at its deadline even with scripted answers left over.
  EXPECT_LT(Relogio::now() - inicio, 2s);
}

// One row per repeating model: request, an unstable answer and a stable answer of 1.25 kg, written
// in each model's own format.
INSTANTIATE_TEST_SUITE_P(
    Modelos, RepeteAteAssentarTest,
    testing::Values(
        ModeloQueRepete{TTvxBALModelo::balFilizola, kEnq, kStx + "IIIIII" + kEtx,
                        kStx + "001250" + kEtx},
        ModeloQueRepete{TTvxBALModelo::balUrano, kEnq, "  PESO L: 0001,250kg\r\n",
                        "E PESO L: 0001,250kg\r\n"},
        ModeloQueRepete{TTvxBALModelo::balUranoUDC, std::string(1, EOT), "  PESO L: 0001,250kg\r\n",
                        "E PESO L: 0001,250kg\r\n"},
        ModeloQueRepete{TTvxBALModelo::balRinnert, kEnq, "I001.250" + kEtx, "+001.250" + kEtx},
        ModeloQueRepete{TTvxBALModelo::balMuller, kEnq, "I01.250" + kEtx, "001.250" + kEtx},
        ModeloQueRepete{TTvxBALModelo::balWeightechWT1000, kEnq, "\n1  B 001  BRUTO   001.250\r",
                        "\n0  B 001  BRUTO   001.250\r"},
        ModeloQueRepete{TTvxBALModelo::balMarelCG62XL, kEnq, kStx + "01 0001 BRUTO        I\r",
                        kStx + "01 0001 BRUTO    1.250\r"},
        ModeloQueRepete{TTvxBALModelo::balWeightechWT3000_ABS, kEnq, "\n1 B 01 001.250kg\r",
                        "\n0 B 01 001.250kg\r"},
        ModeloQueRepete{TTvxBALModelo::balWeighTRUTest, "{RW}", "[U]", "[1.250]"}));

TEST(WeighTRUTestLeituraTest, PedidoSemLinhaDeLogELeExatamenteOsBytesEsperando) {
  BalancaRoteirizada balanca(TTvxBALModelo::balWeighTRUTest);
  // 263 bytes waiting: the read takes 263 modulo 256, the frame; the rest stays on the line.
  balanca.roteiro->Responder("{RW}", "[1.250]" + std::string(256, 'x'));
  // The stable frame is read even though the 256 bytes after it are still waiting on the line.
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 1.25);
  EXPECT_EQ(balanca.bal.UltimaResposta(), "[1.250]");
  // This model's log shows only the received bytes, with no request line and no closing line.
  EXPECT_FALSE(AlgumaLinhaCom(balanca.linhas, " TX -> ")) << "the request is not logged";
  EXPECT_TRUE(AlgumaLinhaCom(balanca.linhas, " RX <- [1.250]"));
  EXPECT_FALSE(AlgumaLinhaCom(balanca.linhas, "UltimoPesoLido")) << "no closing line";
}

TEST(WeighTRUTestLeituraTest, NadaEsperandoLeOQueChegaESemRespostaLogaELeMenos9) {
  BalancaRoteirizada balanca(TTvxBALModelo::balWeighTRUTest);
  // Nothing is waiting when the read starts: it takes what arrives within its own 200 ms.
  balanca.roteiro->Trocar({"{RW}", {{"[2.500]", 60ms}}});
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 2.5);

  balanca.roteiro->Calar("{RW}");
  // Clearing the log leaves only this read's lines to check.
  balanca.linhas.clear();
  EXPECT_EQ(balanca.bal.LePeso(1000), kSemLeitura);
  // The failed read still logs a closing line, with 0 and a " , " separator, although it returns
  // kSemLeitura.
  EXPECT_TRUE(AlgumaLinhaCom(balanca.linhas, "              UltimoPesoLido: 0 , Resposta: "))
      << testing::PrintToString(balanca.linhas);
}

// Sends `bytes` as the scale would by itself, once the read has purged the line (the
// activation's purge is the first).
std::thread TransmitirDepoisDaLimpeza(Roteiro& roteiro, std::vector<std::string> quadros,
                                      std::size_t limpezas = 2) {
  // Captures roteiro by reference, so the caller has to join the thread before the scripted scale
  // goes away; the default of two purges is the opening plus the read's own.
  return std::thread([&roteiro, quadros = std::move(quadros), limpezas] {
    teste::EsperarAte([&] { return roteiro.Eventos().size() >= limpezas; }, 5s);
    for (const auto& quadro : quadros) {
      roteiro.Transmitir(quadro);
      // The pause between frames makes each one arrive as a separate answer.
      std::this_thread::sleep_for(30ms);
    }
  });
}

TEST(EscutaTest, PrecisionELenkeLimpamOQueSeAcumulouELeemOQueChegaDepois) {
  const std::pair<TTvxBALModelo, std::string> modelos[] = {
      {TTvxBALModelo::balPrecision, "\x02G002500\r"},
      {TTvxBALModelo::balLenkeLK2500,
       "\x02"
       "0002500GS\r"}};
  for (const auto& [modelo, quadro] : modelos) {
    SCOPED_TRACE(RegistroDoModelo(modelo).nome);
    BalancaRoteirizada balanca(modelo);
    // Activating first puts the opening purge before the piled-up frame, so only the read's own
    // purge can drop it.
    balanca.bal.Ativar();
    // An older weight piled up since the last read.
    balanca.roteiro->Transmitir(modelo == TTvxBALModelo::balPrecision ? "\x02G009990\r"
                                                                      : "\x02"
                                                                        "0009990GS\r");
    // The fresh 2.5 kg frame is sent only after the read has purged.
    std::thread escala = TransmitirDepoisDaLimpeza(*balanca.roteiro, {quadro});
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 2.5);
    escala.join();
    // Only the opening purge and the read's purge: these models never write to the scale.
    EXPECT_EQ(balanca.roteiro->Eventos(), (std::vector<std::string>{"limpar", "limpar"}));
    EXPECT_FALSE(AlgumaLinhaCom(balanca.linhas, " TX -> "));
    EXPECT_TRUE(AlgumaLinhaCom(balanca.linhas, "              UltimoPesoLido: 2.5 - Resposta: "));
  }
}

TEST(EscutaTest, LiderEscutaDeNovoEnquantoInstavelSemEscreverNemLimpar) {
  teste::RegionalDeTeste regional(',');
  BalancaRoteirizada balanca(TTvxBALModelo::balLider);
  balanca.bal.Ativar();
  balanca.roteiro->Transmitir(
      "\x01"
      "0012,40I\x02");
  std::thread escala([&] {
    std::this_thread::sleep_for(50ms);
    balanca.roteiro->Transmitir(
        "\x01"
        "0012,50E\x02");
  });
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(2000), 12.5);
  escala.join();
  // The Lider read adds no event at all: no purge and no request.
  EXPECT_EQ(balanca.roteiro->Eventos(), std::vector<std::string>{"limpar"}) << "only the opening";
  // The Lider's closing line uses " , " and shows the answer exactly as received.
  EXPECT_TRUE(AlgumaLinhaCom(balanca.linhas,
                             "              UltimoPesoLido: 12,5 , Resposta: \x01"
                             "0012,50E\x02"))
      << testing::PrintToString(balanca.linhas);
}

TEST(EscutaTest, LibratekLeAteUmPesoAcimaDeZeroOuOPrazo) {
  teste::RegionalDeTeste regional(',');
  {
    BalancaRoteirizada balanca(TTvxBALModelo::balLibratek);
    balanca.bal.Ativar();
    balanca.roteiro->Transmitir("ST,GS,+0009.990kg\r\n");  // piled up: dropped
    std::thread escala = TransmitirDepoisDaLimpeza(
        *balanca.roteiro,
        {"US,GS,+0001.200kg\r\n", "ST,GS,+0000.000kg\r\n", "ST,GS,+0001.250kg\r\n"});
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(3000), 1.25);
    escala.join();
    EXPECT_EQ(balanca.roteiro->Eventos(), (std::vector<std::string>{"limpar", "limpar"}));
    // Its own log lines: no blank before the received line, the weight's text as the answer.
    bool recebida = false;
    // Its received line starts with "- " and not with a blank.
    for (const auto& linha : balanca.linhas)
      recebida = recebida || (linha.rfind("- ", 0) == 0 &&
                              linha.find(" RX <- ST,GS,+0001.250kg\r\n") != std::string::npos);
    EXPECT_TRUE(recebida) << testing::PrintToString(balanca.linhas);
    EXPECT_TRUE(
        AlgumaLinhaCom(balanca.linhas, "              UltimoPesoLido: 1,25 , Resposta: +0001,250"));
    // The moving frame was logged with -1 and its weight text, before the read went on listening.
    EXPECT_TRUE(
        AlgumaLinhaCom(balanca.linhas, "              UltimoPesoLido: -1 , Resposta: +0001,200"));
  }
  {
    // A scale that keeps moving is read until the time-out, and says it is moving.
    BalancaRoteirizada balanca(TTvxBALModelo::balLibratek);
    balanca.bal.Ativar();
    // Only a moving frame arrives, so the read runs to its 300 limit; the 250 ms lower bound
    // leaves some slack for timing.
    std::thread escala = TransmitirDepoisDaLimpeza(*balanca.roteiro, {"US,GS,+0001.200kg\r\n"});
    const auto inicio = Relogio::now();
    EXPECT_EQ(balanca.bal.LePeso(300), kPesoInstavel);
    EXPECT_GE(Relogio::now() - inicio, 250ms);
    escala.join();
  }
}

TEST(LibratekPosicoesTest, SemPosicoesDoComponenteUsaAsSuasSemGuardarNoComponente) {
  TTvxBAL bal;
  bal.Modelo(TTvxBALModelo::balLibratek);
  // Both positions stay 0, yet the read gets 1.25, so the model uses its own positions without
  // writing them into the component.
  EXPECT_EQ(bal.PosIni(), 0);
  EXPECT_EQ(bal.PosFim(), 0);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("ST,GS,+0001.250kg\r\n"), 1.25);
  // The next model gets the component's positions, not the Libratek's.
  bal.Modelo(TTvxBALModelo::balGenerica);
  // After a change of model the positions are still the component's zeros.
  EXPECT_EQ(bal.PosIni(), 0);
  EXPECT_EQ(bal.PosFim(), 0);
}

TEST(LucasTecLeituraTest, QuatroLinhasEmPedacosELinhaQueFaltaDaOTextoDaFalha) {
  teste::RegionalDeTeste regional(',');
  const std::string linha = "\x02P 1,250 kg L 0,100 kg T 1,350 kg B \r";
  BalancaRoteirizada balanca(TTvxBALModelo::balLucasTec);
  Roteiro::Troca troca{kEnq, {}};
  // Four lines: a 9.000 kg line that must not count, then three 1.250 kg lines, sent in 7-byte
  // pieces 2 ms apart.
  const std::string resposta = "\x02P 9,000 kg L 0,100 kg T 9,100 kg B \r" + linha + linha + linha;
  for (std::size_t i = 0; i < resposta.size(); i += 7)
    troca.resposta.push_back({resposta.substr(i, 7), 2ms});
  balanca.roteiro->Trocar(troca);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 1.25) << "the first line never counts";
  EXPECT_TRUE(
      AlgumaLinhaCom(balanca.linhas, "              UltimoPesoLido: 1,25 , Resposta: \x02P 1,250"));

  // Three lines within 100 ms are not enough, so the read gives -9.
  balanca.roteiro->Responder(kEnq, linha + linha + linha);
  EXPECT_EQ(balanca.bal.LePeso(100), kSemLeitura);
  EXPECT_NE(balanca.bal.UltimaResposta(), "");
  // The stored answer is a failure text, not the last line received.
  EXPECT_EQ(balanca.bal.UltimaResposta().find("kg B"), std::string::npos)
      << "the failure's text, not the last line: " << balanca.bal.UltimaResposta();
}

}  // namespace
}  // namespace tarvex
