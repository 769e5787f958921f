// The other six Toledo drivers, beyond their frame tables: errors, lines, the answer they keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scale/tvx_bal.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using simulacao::SituacaoBalanca;

const std::string kStx(1, STX), kEtx(1, ETX), kCr(1, CR);

// Each of the three answers must make the interpretation throw ErroBalanca rather than return a
// number: an STX frame with a letter among its digits, a line of text, and a line of symbols.
TEST(Toledo2090Test, RespostaDeUmaLinhaEUmErroQueALeituraTornaMenos9) {
  TTvxBAL bal;
  bal.Modelo(TTvxBALModelo::balToledo2090);
  for (const std::string& resposta :
       {kStx + "1x 0012500 0000", std::string("TOLEDO\r\n"), std::string("#@!?*&%$#@!?\r\n")})
    EXPECT_THROW(bal.InterpretarRepostaPeso(resposta), ErroBalanca) << resposta;
}

TEST(Toledo2180Test, PesoSoValeQuandoAsTresUltimasLeiturasConcordam) {
  // Only the last three of the five values count: here the 1.26 is second, outside them, so the
  // three 1.25 give 1.25; the next row shows the same with three equal 1.24 after two other
  // values.
  EXPECT_EQ(PesoDasUltimasTresIguais({1.25, 1.26, 1.25, 1.25, 1.25}), 1.25);
  EXPECT_EQ(PesoDasUltimasTresIguais({1.20, 1.22, 1.24, 1.24, 1.24}), 1.24);
  EXPECT_EQ(PesoDasUltimasTresIguais({0, 0, 0, 0, 0}), 0);
  // A 1.26 at the third, fourth or fifth place breaks the agreement of the last three, and each of
  // these rows gives kPesoInstavel.
  EXPECT_EQ(PesoDasUltimasTresIguais({1.25, 1.25, 1.26, 1.25, 1.25}), kPesoInstavel);
  EXPECT_EQ(PesoDasUltimasTresIguais({1.25, 1.25, 1.25, 1.26, 1.25}), kPesoInstavel);
  EXPECT_EQ(PesoDasUltimasTresIguais({1.25, 1.25, 1.25, 1.25, 1.26}), kPesoInstavel);
}

// The simulator's five-line frames, line by line as the driver reads them.
TEST(Toledo2180Test, QuadrosDoSimuladorLidosLinhaALinha) {
  for (auto modelo : {TTvxBALModelo::balToledo2180, TTvxBALModelo::balToledoTi420}) {
    const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(modelo);
    ASSERT_NE(perfil, nullptr);
    ASSERT_TRUE(perfil->EmLinhas());
    TTvxBAL bal;
    bal.Modelo(modelo);
    for (auto situacao : {SituacaoBalanca::Estavel, SituacaoBalanca::Instavel}) {
      for (double peso : {0.0, 1.25, 12.5, 150.005}) {
        const std::string quadro = perfil->quadro(situacao, peso).value();
        SCOPED_TRACE(quadro);
        std::vector<double> leituras;
        // Splits the frame at each CR and reads every line alone, without its CR; any tail after
        // the last CR is never read, so a frame of five CR-ended lines gives five readings.
        for (std::size_t inicio = 0, fim; (fim = quadro.find(CR, inicio)) != std::string::npos;
             inicio = fim + 1)
          leituras.push_back(bal.InterpretarRepostaPeso(quadro.substr(inicio, fim - inicio)));
        EXPECT_EQ(leituras.size(), 5u);
        // The five readings, folded by the last-three rule, must give what the profile says the
        // driver reads for this situation and weight.
        EXPECT_NEAR(PesoDasUltimasTresIguais(leituras), perfil->leitura(situacao, peso), 1e-9);
      }
    }
  }
}

TEST(Toledo2090NTest, GuardaOQuadroDaSTXAteAETXComoResposta) {
  TTvxBAL bal;
  bal.Modelo(TTvxBALModelo::balToledo2090N);
  // The answer kept is the bytes from the STX up to the ETX, without it; the ETX and the trailing
  // CR LF are left out.
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(kStx + "10 001250000000" + kEtx + "\r\n"), 1.25);
  EXPECT_EQ(bal.UltimaResposta(), kStx + "10 001250000000");
}

}  // namespace
}  // namespace tarvex
