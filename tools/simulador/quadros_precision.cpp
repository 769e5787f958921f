//  The frames of the Precision (balPrecision), which transmits by itself: with an STX the weight
//  whatever the letter (a sign in the field for a negative weight); while the scale moves it
//  sends the letter form without STX; no overload.

#include <cmath>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroPrecision(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "A" + Inteiro(peso, 1000, 6) + kCr;
    case SituacaoBalanca::Negativo:
      return kStx + "G" + Formatar("%06lld", std::llround(AbaixoDeZero(peso) * 1000)) + kCr;
    case SituacaoBalanca::Sobrecarga:
      return std::nullopt;
    case SituacaoBalanca::Estavel:
      break;
  }
  return kStx + "G" + Inteiro(peso, 1000, 6) + kCr;
}

//  The first frame, from the first STX to the CR after it; the weight after the letter.
//    STX G 0 0 1 2 5 0 CR          A 0 0 1 2 5 0 CR
//    1   2 3 4 5 6 7 8 9           1 2 3 4 5 6 7 8
std::string Precision(const std::string& quadro) {
  return kStx + quadro + kCr;
}

const CasoDeQuadro kQuadros[] = {
    {"STX: o peso em milésimos", Precision("G001250"), ',', 1.25},
    {"STX: a letra não conta", Precision("H001250"), ',', 1.25},
    Incompleta({"sem STX, A: instável", "A001250\r", ',', kPesoInstavel}),
    Incompleta({"sem STX, @: instável", "@001250\r", ',', kPesoInstavel}),
    Incompleta({"sem STX, G: zero", "G001250\r", ',', 0}),
    Incompleta({"sem STX, f minúsculo: zero", "f001250\r", ',', 0}),
    Incompleta({"sem STX, H: negativo", "H001250\r", ',', kPesoNegativo}),
    Incompleta({"sem STX, t minúsculo: negativo", "t001250\r", ',', kPesoNegativo}),
    Incompleta({"sem STX, outra letra: o peso", "X001250\r", ',', 1.25}),
    {"com o separador do processo", Precision("G01,250"), ',', 1.25},
    {"sem normalizar: ponto sob vírgula não é número", Precision("G01.250"), ',', 0},
    {"ponto sob ponto", Precision("G01.250"), '.', 1.25},
    {"sinal abaixo de zero é o código de negativo", Precision("G-01250"), ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", Precision("G-01000"), ',', kPesoNegativo},
    CompletaEm(9,
               {"o primeiro quadro conta", Precision("G001250") + Precision("G002500"), ',', 1.25}),
    {"resto de um quadro antes da STX", "250\r" + Precision("G001250"), ',', 1.25},
    {"campo vazio", Precision("G"), ',', 0},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{
    {.modelo = TTvxBALModelo::balPrecision, .quadros = kQuadros, .quadro = QuadroPrecision}};

}  // namespace
}  // namespace tarvex::simulacao
