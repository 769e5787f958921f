// The driver frame on a scripted scale, in the same process: what each read kind sends, purges,
// waits for and logs, in order, and how it fails. The real ports are read in componente_test and
// toledo_leitura_test, once per read kind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "scale/esperas.h"
#include "scale/tvx_bal.h"
#include "tests/scale/apoio_balanca.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using teste::BalancaRoteirizada;

// A one-character string holding ENQ; the scripted exchanges are keyed on the exact request text,
// so reads that send ENQ must match this.
const std::string kEnq(1, ENQ);
// With PosIni 4 and PosFim 7, the weight field is 1-based positions 4 to 10, the seven characters
// "  1.250", which reads as 1.25.
const std::string kGenerico125 = "PS   1.250 kg\r\n";
const std::string kInstavel = "PS IIIIIII kg\r\n";

// The generic scale, weight at positions 4 to 10 of the frame.
struct Generica : BalancaRoteirizada {
  Generica() : BalancaRoteirizada(TTvxBALModelo::balGenerica) {
    bal.PosIni(4);
    // PosFim is used as a length here: 7 characters starting at position 4 ends at position 10.
    bal.PosFim(7);
  }
};

// The index of the first log line that contains `parte`, from `desde` on; -1 when none.
int LinhaCom(const std::vector<std::string>& linhas, const std::string& parte, int desde = 0) {
  // Starting at `desde` lets callers check order by searching from the index of the previous
  // match; a missing line returns -1, which then fails any "greater than" check.
  for (int i = desde; i < static_cast<int>(linhas.size()); ++i)
    if (linhas[static_cast<std::size_t>(i)].find(parte) != std::string::npos) return i;
  return -1;
}

TEST(MolduraTest, RespostaUnicaLimpaPedeEsperaLeELogaNessaOrdem) {
  // The component is never activated explicitly: the read opens the port itself, and that opening
  // is the first "limpar" event.
  BalancaRoteirizada balanca(TTvxBALModelo::balToledoBCS21);
  const std::string quadro = "\x02S+00001.25\r";
  // The next ENQ written gets this frame back at once.
  balanca.roteiro->Responder(kEnq, quadro);
  const auto inicio = Relogio::now();
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 1.25);
  // The answer is immediate, so this shows the read sleeps out the whole protocol wait instead of
  // returning as soon as bytes arrive.
  EXPECT_GE(Relogio::now() - inicio, DuracaoDaEspera(esperas::kProtocolo));
  // Opening purges, and so does the request.
  EXPECT_EQ(balanca.roteiro->Eventos(),
            (std::vector<std::string>{"limpar", "limpar", "pedido " + kEnq}));
  const auto& linhas = balanca.linhas;
  // Each search starts at the previous match, so a line found only out of order yields -1 and
  // fails the check below.
  const int banner = LinhaCom(linhas, "ATIVAR - ");
  const int tx = LinhaCom(linhas, " TX -> " + kEnq, banner);
  const int rx = LinhaCom(linhas, " RX <- " + quadro, tx);
  const int leitura =
      LinhaCom(linhas, "              UltimoPesoLido: 1.25 - Resposta: " + quadro, rx);
  // banner == 0 also requires the activation banner to be the very first log line.
  EXPECT_TRUE(banner == 0 && tx > banner && rx > tx && leitura > rx)
      << testing::PrintToString(linhas);
  // Four lines in all: the read logs nothing beyond banner, request, received frame and the
  // closing reading line.
  EXPECT_EQ(linhas.size(), 4u);
}

TEST(MolduraTest, PedidoSemLimparGuardaOQueJaChegouELixoDaMenos9) {
  BalancaRoteirizada balanca(TTvxBALModelo::balToledo2090);
  // Activating first puts the opening purge before the unsolicited bytes, so only a purge made by
  // the read itself could drop them.
  balanca.bal.Ativar();
  balanca.roteiro->Transmitir(
      "TOLEDO\r\n\x02"
      "1x 0034500 0000\r\n");
  // The ENQ gets no answer, so the 34.5 can only come from the bytes already waiting, which proves
  // this model's request does not purge.
  balanca.roteiro->Calar(kEnq);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(300), 34.5);
  EXPECT_EQ(balanca.roteiro->Eventos(), (std::vector<std::string>{"limpar", "pedido " + kEnq}));

  const std::string lixo = "#@!?*&%$#@!?\r\n";
  balanca.roteiro->Responder(kEnq, lixo);
  // Unparseable bytes give kSemLeitura, but UltimaResposta still keeps them exactly as received.
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(300), kSemLeitura);
  EXPECT_EQ(balanca.bal.UltimaResposta(), lixo);
}

TEST(MolduraTest, PedidoComLimparDescartaOQueChegouSemPedido) {
  BalancaRoteirizada balanca(TTvxBALModelo::balToledoBCS21);
  balanca.bal.Ativar();
  // An unsolicited 9.99 frame; reading 1.25 afterwards shows the purge before the request
  // discarded it.
  balanca.roteiro->Transmitir("\x02S+00009.99\r");
  balanca.roteiro->Responder(kEnq, "\x02S+00001.25\r");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(300), 1.25);
}

TEST(MolduraTest, RespostaDepoisDoPrazoDaMenos9SemResposta) {
  BalancaRoteirizada balanca(TTvxBALModelo::balToledoBCS21);
  // The answer comes 300 ms after the request, well past the 50 passed to LePeso, so the read ends
  // with nothing and an empty answer.
  balanca.roteiro->Trocar({kEnq, {{"\x02S+00001.25\r", 300ms}}});
  EXPECT_EQ(balanca.bal.LePeso(50), kSemLeitura);
  EXPECT_EQ(balanca.bal.UltimaResposta(), "");
  // The closing line is still written on a failed read, with -9 as the weight.
  EXPECT_GE(LinhaCom(balanca.linhas, "              UltimoPesoLido: -9 - Resposta: "), 0);
}

TEST(MolduraTest, RespostaEmPedacosEntregaOQueChegouQuandoLe) {
  // The default read does not wait for a whole frame: the pieces not yet there are left out.
  BalancaRoteirizada balanca(TTvxBALModelo::balToledoBCS21);
  // The second piece comes 2 s after the first, far beyond the read's 500.
  balanca.roteiro->Trocar({kEnq, {{"\x02S+0000"}, {"1.25\r", 2s}}});
  EXPECT_EQ(balanca.bal.LePeso(500), 0);  // "S+0000": a stable zero
  EXPECT_EQ(balanca.bal.UltimaResposta(), "\x02S+0000");
}

TEST(MolduraTest, LinhasEmPedacosSaoLidasEmOrdem) {
  BalancaRoteirizada balanca(TTvxBALModelo::balToledo2180);
  const std::string resposta = "`01.260\r`01.240\r`01.250\r`01.250\r`01.250\r";
  Roteiro::Troca troca{kEnq, {}};
  // Three-byte pieces 2 ms apart, so most lines arrive split across several pieces and have to be
  // joined.
  for (std::size_t i = 0; i < resposta.size(); i += 3)
    troca.resposta.push_back({resposta.substr(i, 3), 2ms});
  balanca.roteiro->Trocar(troca);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(500), 1.25);
  // Each line's RX entry must come after the previous one: one RX line per whole line, logged in
  // arrival order.
  int anterior = 0;
  for (const char* linha : {"`01.260", "`01.240", "`01.250", "`01.250", "`01.250"}) {
    const int rx = LinhaCom(balanca.linhas, std::string(" RX <- ") + linha, anterior + 1);
    EXPECT_GT(rx, anterior) << linha;
    anterior = rx;
  }
  // The closing line comes after every RX line and names the last line read as the answer.
  EXPECT_GT(LinhaCom(balanca.linhas, "UltimoPesoLido: 1.25 - Resposta: `01.250", anterior),
            anterior);
}

TEST(MolduraTest, LinhaQueNaoChegaDaMenos9ComAUltimaLinhaLida) {
  BalancaRoteirizada balanca(TTvxBALModelo::balToledoTi420);
  // All three lines arrive, yet a 50 ms read still gives -9; UltimaResposta then holds the last
  // complete line, without its CR.
  balanca.roteiro->Responder(kEnq, "`01.250\r`01.250\r`01.250\r");
  EXPECT_EQ(balanca.bal.LePeso(50), kSemLeitura);
  EXPECT_EQ(balanca.bal.UltimaResposta(), "`01.250");
}

TEST(MolduraTest, RepeteOPedidoEnquantoInstavelELimpaAntesDeCada) {
  Generica balanca;
  // Scripted answers are used in order, one per request: unstable, unstable, then 1.25.
  balanca.roteiro->Responder(kEnq, kInstavel)
      .Responder(kEnq, kInstavel)
      .Responder(kEnq, kGenerico125);
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(2000), 1.25);
  // Cumprido confirms that all three scripted exchanges were used, so the read stopped at the
  // first stable answer.
  EXPECT_TRUE(balanca.roteiro->Cumprido());
  EXPECT_EQ(balanca.roteiro->Eventos(),
            (std::vector<std::string>{"limpar", "limpar", "pedido " + kEnq, "limpar",
                                      "pedido " + kEnq, "limpar", "pedido " + kEnq}));
}

TEST(MolduraTest, RepeticaoParaNoPrazoOuNaPrimeiraLeituraQueNaoEInstavel) {
  {
    Generica sempreInstavel;
    // A hundred unstable answers, more than a 150 ms read can use, so the deadline ends the loop
    // and the result is kPesoInstavel.
    for (int i = 0; i < 100; ++i) sempreInstavel.roteiro->Responder(kEnq, kInstavel);
    EXPECT_EQ(sempreInstavel.bal.LePeso(150), kPesoInstavel);
    EXPECT_GE(sempreInstavel.roteiro->Pedidos(), 2);
  }
  {
    // Silence is no reading: the first pass ends the read.
    Generica calada;
    calada.roteiro->Calar(kEnq);
    EXPECT_EQ(calada.bal.LePeso(100), kSemLeitura);
    EXPECT_EQ(calada.roteiro->Pedidos(), 1);
  }
  {
    Generica semPrazo;
    semPrazo.bal.Ativar();
    // ComBAL gives the lambda the inner driver; with 0 as the first argument the wait returns
    // kPesoInstavel and sends no request at all.
    EXPECT_EQ(semPrazo.bal.ComBAL([](TTvxBALClass& d) { return d.AguardarPesoValido(0, true); }),
              kPesoInstavel);
    EXPECT_EQ(semPrazo.roteiro->Pedidos(), 0);
  }
}

}  // namespace
}  // namespace tarvex
