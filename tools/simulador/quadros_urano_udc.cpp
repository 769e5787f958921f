//  The frames of the Urano (balUrano) and Urano UDC (balUranoUDC): one answer, two requests. A
//  blank two places before "PESO" is the scale moving, a "-" after the ":" a negative weight;
//  no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroUrano(SituacaoBalanca situacao, double peso) {
  const std::string campo = Formatar("%08.3f", peso) + "kg\r\n";
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "  PESO L: " + campo;
    case SituacaoBalanca::Negativo:
      return "E PESO L:-" + campo;
    case SituacaoBalanca::Sobrecarga:
      return std::nullopt;
    case SituacaoBalanca::Estavel:
      break;
  }
  return "E PESO L: " + campo;
}

//  The weight from two after the ":" up to two before the first "g":
//    E _ P E S O _ L : _ 0 0 0 1 , 2 5 0 k g
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0
const CasoDeQuadro kQuadros[] = {
    CompletaEm(20, {"estável", "E PESO L: 0001,250kg\r\n", ',', 1.25}),
    CompletaEm(20, {"ponto sob vírgula", "E PESO L: 0001.250kg\r\n", ',', 1.25}),
    CompletaEm(20, {"vírgula sob ponto", "E PESO L: 0001,250kg\r\n", '.', 1.25}),
    {"sem separador: milésimos", "E PESO L: 00001250kg", ',', 1.25},
    {"branco antes do kg", "E PESO L: 0001,250 kg", ',', 1.25},
    {"branco dois antes de PESO: instável", "  PESO L: 0001,250kg", ',', kPesoInstavel},
    {"sinal logo depois dos dois pontos: negativo", "E PESO L:-0001,250kg", ',', kPesoNegativo},
    {"sinal no campo é o código de negativo", "E PESO L: -001,250kg", ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "E PESO L: -001,000kg", ',', kPesoNegativo},
    {"sem dois pontos: depois de N0", "N0 0001,250kg", ',', 1.25},
    {"nem dois pontos nem N0: do começo", "0001,250kg", ',', 1.25},
    Incompleta({"sem g", "E PESO L: 0001,250", ',', 0}),
    {"campo I", "E PESO L: IIIIIIIIkg", ',', kPesoInstavel},
    {"campo N", "E PESO L: NNNNNNNNkg", ',', kPesoNegativo},
    CompletaEm(17, {"campo que não é número", "E PESO L: abcdefghkg", ',', 0}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscritoUrano{
    {.modelo = TTvxBALModelo::balUrano, .quadros = kQuadros, .quadro = QuadroUrano}};
const InscricaoDePerfil kInscritoUranoUDC{
    {.modelo = TTvxBALModelo::balUranoUDC, .quadros = kQuadros, .quadro = QuadroUrano}};

}  // namespace
}  // namespace tarvex::simulacao
