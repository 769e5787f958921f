//  The frames of the Toledo 2180 (balToledo2180) and Ti420 (balToledoTi420): five lines; while
//  unstable they do not agree. The table holds single lines, as the driver reads them.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Negative and overload give no frame at all. Otherwise there are five lines, each a grave accent,
// the 6-character weight and a CR. When stable, all five carry `peso`; otherwise line n carries
// peso + 0.01·n, so for 1.25 the lines run 1.25, 1.26 up to 1.29 and no two agree.
std::optional<std::string> QuadroToledo2180(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Negativo || situacao == SituacaoBalanca::Sobrecarga)
    return std::nullopt;
  const bool estavel = situacao == SituacaoBalanca::Estavel;
  std::string linhas;
  for (int linha = 0; linha < 5; ++linha)
    linhas += "`" + Decimal(estavel ? peso : peso + 0.01 * linha, 6) + kCr;
  return linhas;
}

// A stable frame is expected to read as the value of the same 6-character field the frame writes,
// so rounding in Decimal is the same on both sides. Every other situation is expected as
// kPesoInstavel, since the lines differ.
double LeituraToledo2180(SituacaoBalanca situacao, double peso) {
  return situacao == SituacaoBalanca::Estavel ? ValorDe(Decimal(peso, 6)) : kPesoInstavel;
}

//  One line, the 6 characters after the grave accent, decimal only.
//    ` 0 1 . 2 5 0
//    1 2 3 4 5 6 7
const CasoDeQuadro kQuadros[] = {
    {"ponto sob vírgula", "`01.250", ',', 1.25},
    {"vírgula sob ponto", "`01,250", '.', 1.25},
    {"sem separador não divide", "`001250", ',', 1250},
    {"crase no meio", "xx`01.250 kg", ',', 1.25},
    {"campo curto", "`1.25", ',', 1.25},
    {"sem crase", "01.250", ',', 0},
    {"crase no fim", "01.250`", ',', 0},
    {"campo que não é número", "`ab.cde", ',', 0},
    {"dois separadores", "`1.2.50", ',', 0},
    {"campo com sinal abaixo de zero é o código de negativo", "`-1.250", ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "`-1.000", ',', kPesoNegativo},
    {"menos nove quilos não é o código de sem leitura", "`-9.000", '.', kPesoNegativo},
    {"zero com sinal", "`-0.000", ',', 0},
    {"vazia", "", ',', 0},
};

// Both models share the table, the frame and the reading; the two registrations differ only in the
// model.
const InscricaoDePerfil kInscrito2180{{.modelo = TTvxBALModelo::balToledo2180,
                                       .quadros = kQuadros,
                                       .quadro = QuadroToledo2180,
                                       .leitura = LeituraToledo2180,
                                       .pedaco = 6}};
const InscricaoDePerfil kInscritoTi420{{.modelo = TTvxBALModelo::balToledoTi420,
                                        .quadros = kQuadros,
                                        .quadro = QuadroToledo2180,
                                        .leitura = LeituraToledo2180,
                                        .pedaco = 6}};

}  // namespace
}  // namespace tarvex::simulacao
