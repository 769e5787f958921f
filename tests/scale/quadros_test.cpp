// Every model's frame table, row by row: a fresh component of the model reads the answers before
// the row (when its state matters), then the row's answer, under the row's decimal separator.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scale/tvx_bal.h"
#include "tests/scale/apoio_balanca.h"
#include "tests/scale/linhas_da_tabela.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using simulacao::CasoDeQuadro;
using simulacao::PerfilSimulado;

using teste::LinhaDaTabela;
using teste::TodasAsLinhas;

class TabelaDeQuadrosTest : public testing::TestWithParam<LinhaDaTabela> {};

TEST_P(TabelaDeQuadrosTest, DriverLeALinhaComoEsperado) {
  const auto [perfil, caso] = GetParam();
  teste::RegionalDeTeste regional(caso->separador);
  TTvxBAL bal;
  bal.Modelo(perfil->modelo);
  bal.PosIni(caso->posIni);
  bal.PosFim(caso->posFim);
  for (const auto& anterior : caso->anteriores) bal.InterpretarRepostaPeso(anterior);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(caso->resposta), caso->esperado);
}

INSTANTIATE_TEST_SUITE_P(Modelos, TabelaDeQuadrosTest, testing::ValuesIn(TodasAsLinhas()));

// Every built driver has its frame table, and every table belongs to a built driver.
TEST(TabelasDeQuadrosTest, CadaModeloComDriverTemSuaTabela) {
  for (const auto& registro : ModelosBalanca()) {
    const PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(registro.modelo);
    EXPECT_EQ(perfil != nullptr, registro.criar != nullptr) << registro.nome;
    if (perfil) {
      EXPECT_FALSE(perfil->quadros.empty()) << registro.nome;
    }
  }
}

}  // namespace
}  // namespace tarvex
