//  The frames of the Lenke LK2500 (balLenkeLK2500), which transmits by itself: STX, the weight
//  in thousandths, two status letters ("MP" moving, "MN" negative), CR; no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

//    STX 0 0 0 1 2 5 0 G S CR
//    1   2 3 4 5 6 7 8 9 0 11
std::string Lenke(const std::string& campo) {
  // Wraps a field in STX and CR. There is no ETX here, so the CR alone closes the frame.
  return kStx + campo + kCr;
}

// Every frame except overload carries the weight, and the status sits only in the two trailing
// letters: GS stable, MP moving, MN negative.
std::optional<std::string> QuadroLenke(SituacaoBalanca situacao, double peso) {
  // Computed before the switch because the unstable and negative frames carry it too, seven
  // characters wide, like the table's 0001250 for 1.25.
  const std::string valor = Inteiro(peso, 1000, 7);
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return Lenke(valor + "MP");
    case SituacaoBalanca::Negativo:
      return Lenke(valor + "MN");
    case SituacaoBalanca::Sobrecarga:
      // Overload gives nullopt, so the simulator has no Lenke frame for it.
      return std::nullopt;
    case SituacaoBalanca::Estavel:
      break;
  }
  return Lenke(valor + "GS");
}

// The cases fix that the first complete frame counts when two arrive, and that a tail of an
// earlier frame before the STX is skipped. A leading minus reads as the negative code, and a point
// under a comma separator is not a number.
const CasoDeQuadro kQuadros[] = {
    {"o peso em milésimos", Lenke("0001250GS"), ',', 1.25},
    {"MP instável", Lenke("0001250MP"), ',', kPesoInstavel},
    {"mp minúsculo", Lenke("0001250mp"), ',', kPesoInstavel},
    {"MN negativo", Lenke("0001250MN"), ',', kPesoNegativo},
    {"com o separador do processo", Lenke("001,250GS"), ',', 1.25},
    {"sem normalizar: ponto sob vírgula não é número", Lenke("001.250GS"), ',', 0},
    {"ponto sob ponto", Lenke("001.250GS"), '.', 1.25},
    Incompleta({"sem STX: 8 caracteres de peso", "00001250GS\r", ',', 1.25}),
    {"sinal abaixo de zero é o código de negativo", Lenke("-001250GS"), ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", Lenke("-001000GS"), ',', kPesoNegativo},
    CompletaEm(11, {"o primeiro quadro conta", Lenke("0001250GS") + Lenke("0002500GS"), ',', 1.25}),
    {"resto de um quadro antes da STX", "50GS\r" + Lenke("0001250GS"), ',', 1.25},
    {"peso que não é número", Lenke("abcdefgGS"), ',', 0},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{
    {.modelo = TTvxBALModelo::balLenkeLK2500, .quadros = kQuadros, .quadro = QuadroLenke}};

}  // namespace
}  // namespace tarvex::simulacao
