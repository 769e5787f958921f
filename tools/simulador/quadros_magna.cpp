//  The frames of the Magna (balMagna): stable and negative ("N"); no unstable, no overload.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Shared by the frame builder and the expected reading, so both carry the same three-decimal text
// with a point.
std::string CampoMagna(double peso) {
  return Formatar("%.3f", peso);
}

// Unstable and overload have no Magna frame and give nullopt.
std::optional<std::string> QuadroMagna(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Instavel || situacao == SituacaoBalanca::Sobrecarga)
    return std::nullopt;
  // Negative replaces the number with the letter N, so a negative frame carries no weight.
  const std::string campo = situacao == SituacaoBalanca::Negativo ? "N" : CampoMagna(peso);
  // The field sits after a TAB and a blank, with a blank before kg. The parser starts after the
  // last TAB at the first blank, so the table's PESO\t1.250kg, with no blank, reads from the TAB
  // and is not a number. Whole grams with a blank before the k also read 0, while 12500kg reads
  // 12.5.
  return "PESO\t " + campo + " kg\r\n";
}

double LeituraMagna(SituacaoBalanca situacao, double peso) {
  // Any non-stable status takes LeituraEsperada.
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // The stable expectation is ValorDe of the same formatted field, so the test compares against
  // the rounded text and not the raw double.
  return ValorDe(CampoMagna(peso));
}

//  After the last TAB, from the first blank up to the "k", up to the last CR:
//    P E S O TAB _ 1 2 . 5 0 0 _ k g CR
//    1 2 3 4 5   6 7 8 9 0 1 2 3 4 5 16
const CasoDeQuadro kQuadros[] = {
    CompletaEm(16, {"ponto decimal", "PESO\t 12.500 kg\r\n", ',', 12.5}),
    CompletaEm(16, {"vírgula sob ponto", "PESO\t 12,500 kg\r\n", '.', 12.5}),
    CompletaEm(14, {"sem separador: gramas", "PESO\t 12500kg\r\n", ',', 12.5}),
    CompletaEm(15, {"gramas com branco antes do k não são número", "PESO\t 12500 kg\r\n", ',', 0}),
    {"sem k: até o fim", "PESO\t 1.250\r", ',', 1.25},
    {"sem TAB: do começo", "  1.250 kg\r", ',', 1.25},
    {"o último TAB conta", "TARA\t 9.999 kg\tPESO\t 1.250 kg\r", ',', 1.25},
    {"sem branco: do TAB, que não é número", "PESO\t1.250kg\r", ',', 0},
    Incompleta({"sem CR: nada", "PESO\t 12.500 kg", ',', 0}),
    {"10 caracteres: o texto todo", "PESO\t 12.345678kg\r", ',', 12.345678},
    {"11 caracteres: os 6 primeiros em gramas", "PESO\t 12.3456789kg\r", ',', 0.01234},
    CompletaEm(11, {"N negativo", "PESO\t N kg\r\n", ',', kPesoNegativo}),
    CompletaEm(16, {"sinal abaixo de zero: negativo", "PESO\t -1.250 kg\r\n", ',', kPesoNegativo}),
    CompletaEm(11, {"outra letra", "PESO\t I kg\r\n", ',', 0}),
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Registers the model with LeituraMagna as its reading.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balMagna,
                                   .quadros = kQuadros,
                                   .quadro = QuadroMagna,
                                   .leitura = LeituraMagna}};

}  // namespace
}  // namespace tarvex::simulacao
