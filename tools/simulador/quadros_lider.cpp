//  The frames of the Lider (balLider), which transmits by itself: SOH, the weight with blanks in
//  front, the status letter and STX; no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// One-character string holding SOH, the byte that opens each Lider frame, so it can be joined with
// the other std::string pieces.
const std::string kSoh(1, SOH);

std::optional<std::string> QuadroLider(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return kSoh + Formatar("%7.3f", peso) + "I" + kStx;
    case SituacaoBalanca::Negativo:
      // Zero padding (%07.3f) of AbaixoDeZero's result, where the other cases pad with blanks; the
      // table's -012,50E shows a minus at the start of such a field.
      return kSoh + Formatar("%07.3f", AbaixoDeZero(peso)) + "E" + kStx;
    case SituacaoBalanca::Sobrecarga:
      return std::nullopt;
    case SituacaoBalanca::Estavel:
      break;
  }
  return kSoh + Formatar("%7.3f", peso) + "E" + kStx;
}

//    SOH _ _ 1 2 , 5 0 E STX
//    1   2 3 4 5 6 7 8 9 10
std::string Lider(const std::string& campo) {
  return kSoh + campo + kStx;
}

const CasoDeQuadro kQuadros[] = {
    {"E estável", Lider("0012,50E"), ',', 12.5},
    {"brancos são zeros", Lider("  12.50E"), ',', 12.5},
    {"vírgula sob ponto", Lider("0012,50E"), '.', 12.5},
    {"e minúsculo", Lider("0012,50e"), ',', 12.5},
    {"I instável", Lider("0012,50I"), ',', kPesoInstavel},
    {"outra letra", Lider("0012,50X"), ',', 0},
    CompletaEm(10, {"o último quadro conta", Lider("0001,00I") + Lider("0012,50E"), ',', 12.5}),
    CompletaEm(
        10, {"o último E conta antes de um I", Lider("0012,50E") + Lider("0012,60I"), ',', 12.5}),
    CompletaEm(10,
               {"quadro pela metade depois do último", Lider("0012,50E") + kSoh + "00", ',', 12.5}),
    Incompleta({"sem SOH", "0012,50E" + kStx, ',', 12.5}),
    {"sinal abaixo de zero é o código de negativo", Lider("-012,50E"), ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", Lider("-001,00E"), ',', kPesoNegativo},
    {"E com peso que não é número", Lider("00ab,50E"), ',', 0},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{
    {.modelo = TTvxBALModelo::balLider, .quadros = kQuadros, .quadro = QuadroLider}};

}  // namespace
}  // namespace tarvex::simulacao
