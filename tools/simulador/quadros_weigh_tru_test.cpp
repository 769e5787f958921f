//  The frames of the Weigh TRU-Test (balWeighTRUTest): the weight in brackets, point decimal;
//  "U" while the scale moves; no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Overload sends nothing, and movement sends the fixed "[U]". Stable and negative both put a
// three-decimal weight between brackets, the negative one taken through AbaixoDeZero so the field
// carries its sign.
std::optional<std::string> QuadroWeighTRUTest(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "[U]";
    case SituacaoBalanca::Negativo:
      return "[" + Formatar("%.3f", AbaixoDeZero(peso)) + "]";
    case SituacaoBalanca::Sobrecarga:
      return std::nullopt;
    case SituacaoBalanca::Estavel:
      break;
  }
  return "[" + Formatar("%.3f", peso) + "]";
}

// A stable reading is expected as the value of the very text the frame sends: 1.25 gives "1.250",
// which reads back as 1.25. The other situations go to LeituraEsperada.
double LeituraWeighTRUTest(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Formatar("%.3f", peso));
}

// The table keeps a split: brackets with nothing inside and an empty answer give kSemLeitura,
// while text that is not a number gives 0.
const CasoDeQuadro kQuadros[] = {
    {"entre colchetes", "[1.250]", ',', 1.25},
    {"o separador é a vírgula em qualquer regional", "[1.250]", '.', 1.25},
    {"com vírgula", "[1,250]", ',', 1.25},
    Incompleta({"sem colchetes", "1.250", ',', 1.25}),
    CompletaEm(7, {"fim de linha em volta", "[1.250]\r\n", ',', 1.25}),
    {"U instável", "[U]", ',', kPesoInstavel},
    {"u minúsculo não é instável", "[u]", ',', 0},
    {"sinal abaixo de zero é o código de negativo", "[-1.250]", ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "[-1.000]", ',', kPesoNegativo},
    {"peso que não é número", "[abc]", ',', 0},
    {"só colchetes: sem leitura", "[]", ',', kSemLeitura},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', kSemLeitura},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balWeighTRUTest,
                                   .quadros = kQuadros,
                                   .quadro = QuadroWeighTRUTest,
                                   .leitura = LeituraWeighTRUTest}};

}  // namespace
}  // namespace tarvex::simulacao
