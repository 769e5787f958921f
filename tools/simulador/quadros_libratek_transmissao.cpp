//  The frames of the Libratek (balLibratek), which transmits by itself: a status, a comma, the
//  weight kind, a comma, the signed weight and its unit.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroLibratek(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "US,GS," + Formatar("%+09.3f", peso) + "kg\r\n";
    case SituacaoBalanca::Negativo:
      return "ST,GS," + Formatar("%+09.3f", AbaixoDeZero(peso)) + "kg\r\n";
    case SituacaoBalanca::Sobrecarga:
      return std::string("OL,GS,+9999999kg\r\n");
    case SituacaoBalanca::Estavel:
      break;
  }
  return "ST,GS," + Formatar("%+09.3f", peso) + "kg\r\n";
}

//  The weight: 9 characters from 7, unless the component's positions say otherwise.
//    S T , G S , + 0 0 0 1 . 2 5 0 k g
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7
const CasoDeQuadro kQuadros[] = {
    {"ST estável", "ST,GS,+0001.250kg\r\n", ',', 1.25},
    {"vírgula sob ponto", "ST,GS,+0001,250kg\r\n", '.', 1.25},
    {"sem sinal", "ST,GS,0001.250 kg\r\n", ',', 1.25},
    Incompleta({"as posições do componente valem", "ST,GS,+0001.250kg", ',', 1.25, {}, 11, 5}),
    Incompleta(
        {"posições do componente fora do peso", "ST,GS,+0001.250kg", ',', kSemLeitura, {}, 1, 5}),
    {"ST abaixo de zero é o código de negativo", "ST,GS,-0001.250kg\r\n", ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "ST,GS,-0001.000kg\r\n", ',', kPesoNegativo},
    {"US instável", "US,GS,+0001.250kg\r\n", ',', kPesoInstavel},
    {"OL sobrecarga", "OL,GS,+9999999kg\r\n", ',', kSobrecarga},
    {"OL com - na sétima: negativo", "OL,GS,-9999999kg\r\n", ',', kPesoNegativo},
    Incompleta({"OL curto: sobrecarga", "OL,GS", ',', kSobrecarga}),
    {"st minúsculo não é estável", "st,GS,+0001.250kg\r\n", ',', 0},
    {"ST com peso que não é número: sem leitura", "ST,GS,+abc.defkg\r\n", ',', kSemLeitura},
    Incompleta({"ST sem peso: sem leitura", "ST", ',', kSemLeitura}),
    {"lixo", "#@!?*&%$#@!?\r\n", ',', 0},
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{
    {.modelo = TTvxBALModelo::balLibratek, .quadros = kQuadros, .quadro = QuadroLibratek}};

}  // namespace
}  // namespace tarvex::simulacao
