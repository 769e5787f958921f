// Where each model's answer ends, from the frame tables: every row that is a whole answer is
// complete at its last byte (or where the row says) and at no earlier byte; a row cut short and
// a row that is no whole answer are never complete.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scale/completude.h"
#include "scale/modelos.h"
#include "tests/scale/linhas_da_tabela.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using simulacao::CasoDeQuadro;
using simulacao::PerfilSimulado;

using teste::LinhaDaTabela;
using teste::TodasAsLinhas;

// The row as the scale answers it: a model read in lines gets the row as each of its lines.
std::string RespostaDaLinha(const LinhaDaTabela& linha) {
  const LeituraDoModelo& leitura = RegistroDoModelo(linha.perfil->modelo).leitura;
  if (leitura.forma != FormaLeitura::EmLinhas) return linha.caso->resposta;
  std::string resposta;
  for (int i = 0; i < leitura.linhas; ++i) resposta += linha.caso->resposta + "\r";
  return resposta;
}

// The byte count at which the answer becomes whole; 0 when it never does.
std::size_t CompletaEm(const LinhaDaTabela& linha, const std::string& resposta) {
  if (resposta.empty()) return 0;
  const bool emLinhas =
      RegistroDoModelo(linha.perfil->modelo).leitura.forma == FormaLeitura::EmLinhas;
  if (emLinhas || linha.caso->completaEm == CasoDeQuadro::kNoUltimoByte) return resposta.size();
  return static_cast<std::size_t>(linha.caso->completaEm);
}

class CompletudeDaTabelaTest : public testing::TestWithParam<LinhaDaTabela> {};

TEST_P(CompletudeDaTabelaTest, CompletaNoFimDaRespostaENuncaAntes) {
  const LinhaDaTabela linha = GetParam();
  const RegistroModelo& registro = RegistroDoModelo(linha.perfil->modelo);
  const std::string resposta = RespostaDaLinha(linha);
  const std::size_t fim = CompletaEm(linha, resposta);
  for (std::size_t bytes = 0; bytes <= resposta.size(); ++bytes) {
    const bool esperado = fim > 0 && bytes >= fim;
    EXPECT_EQ(RespostaCompletaDoModelo(registro, std::string_view(resposta).substr(0, bytes)),
              esperado)
        << "com " << bytes << " de " << resposta.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Modelos, CompletudeDaTabelaTest, testing::ValuesIn(TodasAsLinhas()));

// The frames the simulator builds are whole answers: complete at their end, and not before the
// last byte of their last line (a LF after the CR that ends the answer is no part of it). The
// Precision's unstable frame comes without STX: on a line that is only listened to it cannot be
// told from the end of a frame already on its way, so it is read after the fixed pause.
TEST(CompletudeDoSimuladorTest, QuadrosDoSimuladorCompletamNoFimDaUltimaLinha) {
  using simulacao::SituacaoBalanca;
  for (const auto& perfil : simulacao::PerfisSimulados()) {
    const RegistroModelo& registro = RegistroDoModelo(perfil.modelo);
    for (SituacaoBalanca situacao : {SituacaoBalanca::Estavel, SituacaoBalanca::Instavel,
                                     SituacaoBalanca::Negativo, SituacaoBalanca::Sobrecarga}) {
      const auto quadro = perfil.quadro(situacao, 12.5);
      if (!quadro) continue;
      SCOPED_TRACE(std::string(registro.nome) + " situação " +
                   std::to_string(static_cast<int>(situacao)));
      const bool semSTX =
          perfil.modelo == TTvxBALModelo::balPrecision && situacao == SituacaoBalanca::Instavel;
      EXPECT_EQ(RespostaCompletaDoModelo(registro, *quadro), !semSTX);
      const std::size_t ultimoDaLinha = quadro->find_last_not_of("\r\n");
      EXPECT_FALSE(
          RespostaCompletaDoModelo(registro, std::string_view(*quadro).substr(0, ultimoDaLinha)));
    }
  }
}

TEST(CompletudeTest, FinsDeLinhaEsperamOLFDeUmCRNoFim) {
  struct Caso {
    const char* bytes;
    int fins;
  };
  for (const Caso& caso : {Caso{"", 0}, Caso{"a\r", 0}, Caso{"a\r\n", 1}, Caso{"a\rb", 1},
                           Caso{"a\nb\n", 2}, Caso{"\r\n\r\n", 2}, Caso{"a\r\rb", 2}}) {
    EXPECT_EQ(completude::FinsDeLinha(caso.bytes), caso.fins) << caso.bytes;
  }
}

}  // namespace
}  // namespace tarvex
