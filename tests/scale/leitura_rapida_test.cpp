// Reads that end on a complete answer, on a scripted scale with the product's own pauses: the
// pause after the request ends once the model's answer is whole, what comes after it is left for
// the next read, an answer that never completes is read as before, a repeating model asks again
// at once, and a listening model reads the first whole frame. Every case reads the same script
// with the fast read off too, so what the key changes is shown by the result, not by a clock.
#include <gtest/gtest.h>

#include <atomic>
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
using teste::BalancaRoteirizada;

const std::string kEnq(1, ENQ), kStx(1, STX), kEtx(1, ETX);

std::string QuadroB(const std::string& campo) {
  return kStx + campo + kEtx;
}

// A Toledo answering one whole frame at once and, well within the protocol pause, a second
// one: the fixed pause takes both (the last STX counts), the fast read only the first.
TEST(LeituraRapidaTest, PausaTerminaNaRespostaCompletaEOQueVemDepoisFica) {
  teste::EsperasDoProduto esperas;
  for (const bool rapida : {false, true}) {
    SCOPED_TRACE(rapida ? "rápida" : "fixa");
    BalancaRoteirizada balanca(TTvxBALModelo::balToledo);
    balanca.bal.LeituraRapida(rapida);
    balanca.roteiro->Trocar({kEnq, {{QuadroB("001250")}, {QuadroB("002500"), 120ms}}});
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), rapida ? 1.25 : 2.5);
    EXPECT_EQ(balanca.roteiro->Eventos(),
              (std::vector<std::string>{"limpar", "limpar", "pedido " + kEnq}))
        << "the same purges and request either way";
  }
}

// An answer without its terminator is never whole: the fast read waits the whole pause for it
// and reads what arrived, as the fixed pause does.
TEST(LeituraRapidaTest, RespostaQueNuncaCompletaELidaComoAntes) {
  teste::EsperasDoProduto esperas;
  teste::RegionalDeTeste regional(',');
  for (const bool rapida : {false, true}) {
    SCOPED_TRACE(rapida ? "rápida" : "fixa");
    BalancaRoteirizada balanca(TTvxBALModelo::balToledo);
    balanca.bal.LeituraRapida(rapida);
    balanca.roteiro->Trocar({kEnq, {{kStx + "  1"}, {".250", 100ms}}});
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 1.25);
  }
}

// Three unstable answers, then the settled weight, each answered at once. With the fixed pause
// four requests take 800 ms, past the read's 500 ms; the fast read asks again at once.
TEST(LeituraRapidaTest, ModeloQueRepetePedeDeNovoLogoAposRespostaInstavel) {
  teste::EsperasDoProduto esperas;
  for (const bool rapida : {false, true}) {
    SCOPED_TRACE(rapida ? "rápida" : "fixa");
    BalancaRoteirizada balanca(TTvxBALModelo::balFilizola);
    balanca.bal.LeituraRapida(rapida);
    for (int i = 0; i < 3; ++i) balanca.roteiro->Responder(kEnq, QuadroB("IIIIII"));
    balanca.roteiro->Responder(kEnq, QuadroB("001250"));
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), rapida ? 1.25 : kPesoInstavel);
    if (rapida) {
      EXPECT_TRUE(balanca.roteiro->Cumprido());
    }
  }
}

// A model read in lines is whole at its last line.
TEST(LeituraRapidaTest, ModeloEmLinhasCompletaNaUltimaLinha) {
  teste::EsperasDoProduto esperas;
  teste::RegionalDeTeste regional(',');
  BalancaRoteirizada balanca(TTvxBALModelo::balToledo2180);
  balanca.bal.LeituraRapida(true);
  std::string linhas;
  for (int i = 0; i < 5; ++i) linhas += "`01.250\r";
  // A sixth line after the pause would have been taken by nothing either way.
  balanca.roteiro->Trocar({kEnq, {{linhas}, {"`09.990\r", 150ms}}});
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 1.25);
}

// The Lider transmits by itself; the read may begin in the middle of a frame. The fixed path
// reads the first bytes that come, the end of a frame; the fast read waits for a whole one, which
// here comes 5 ms later (for the fixed path, well after its read).
TEST(LeituraRapidaTest, ModeloQueSoEscutaLeOPrimeiroQuadroInteiro) {
  teste::RegionalDeTeste regional(',');
  for (const bool rapida : {false, true}) {
    SCOPED_TRACE(rapida ? "rápida" : "fixa");
    BalancaRoteirizada balanca(TTvxBALModelo::balLider);
    balanca.bal.LeituraRapida(rapida);
    balanca.bal.Ativar();
    balanca.roteiro->Transmitir("50E\x02");
    balanca.roteiro->Transmitir(
        "\x01"
        "0012,50E\x02",
        rapida ? 5ms : 5s);
    const double peso = balanca.bal.LePeso(2000);
    if (rapida) {
      EXPECT_DOUBLE_EQ(peso, 12.5);
    } else {
      EXPECT_DOUBLE_EQ(peso, 50) << "the end of a frame read as a weight";
    }
  }
}

TEST(LeituraRapidaTest, ChaveSegueOComponenteNaTrocaDeModelo) {
  TTvxBAL bal;
  EXPECT_FALSE(bal.LeituraRapida());
  bal.LeituraRapida(true);
  bal.Modelo(TTvxBALModelo::balToledo);
  EXPECT_TRUE(bal.LeituraRapida());
}

// A Libratek that keeps saying overload (or a negative weight) until the deadline: the read that
// reaches the deadline gets nothing, but the scale is there and said what it is.
TEST(LibratekPrazoTest, PrazoGuardaOCodigoDaUltimaRespostaCompleta) {
  struct Caso {
    const char* quadro;
    double esperado;
  };
  for (const Caso& caso :
       {Caso{"OL,GS,+9999999kg\r\n", kSobrecarga}, Caso{"OL,GS,-9999999kg\r\n", kPesoNegativo}}) {
    SCOPED_TRACE(caso.quadro);
    BalancaRoteirizada balanca(TTvxBALModelo::balLibratek);
    balanca.bal.Ativar();
    std::atomic<bool> parar = false;
    std::thread escala([&] {
      teste::EsperarAte([&] { return balanca.roteiro->Eventos().size() >= 2; }, 5s);
      while (!parar) {
        balanca.roteiro->Transmitir(caso.quadro);
        std::this_thread::sleep_for(60ms);
      }
    });
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(200), caso.esperado);
    EXPECT_EQ(balanca.bal.UltimaResposta(), caso.quadro);
    parar = true;
    escala.join();
  }
}

}  // namespace
}  // namespace tarvex
