//  The frames of the generic scale (balNenhum, balGenerica), whose driver reads the weight at the
//  configured positions.
#include <cmath>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

//  The simulator's frame, the weight field at positions 4 to 10 (PosIni 4, PosFim 7):
//    P S _ _ _ 1 . 2 5 0 _ k g CR LF
//    1 2 3 4 5 6 7 8 9 0 1 2 3 14 15
//  The field holds the weight with three decimals, or a status letter repeated: I unstable,
//  N negative, S overload.
std::optional<std::string> QuadroGenerico(SituacaoBalanca situacao, double peso) {
  std::string campo;
  switch (situacao) {
    case SituacaoBalanca::Estavel:
      campo = Formatar("%7.3f", std::fabs(peso));
      break;
    case SituacaoBalanca::Instavel:
      campo = "IIIIIII";
      break;
    case SituacaoBalanca::Negativo:
      campo = "NNNNNNN";
      break;
    case SituacaoBalanca::Sobrecarga:
      campo = "SSSSSSS";
      break;
  }
  return "PS " + campo.substr(0, 7) + " kg\r\n";
}

//  Weight at PosIni 6 for PosFim 4 characters:
//    A B C D _ 1 , 2 5 _ k g
//    1 2 3 4 5 6 7 8 9 0 1 2
const CasoDeQuadro kQuadros[] = {
    Incompleta({"vírgula decimal", "ABCD 1,25 kg", ',', 1.25, {}, 6, 4}),
    Incompleta({"ponto vira o separador regional", "ABCD 1.25 kg", ',', 1.25, {}, 6, 4}),
    Incompleta({"vírgula vira o separador regional", "ABCD 1,25 kg", '.', 1.25, {}, 6, 4}),
    Incompleta({"inteiro dividido por 1000", "ABCD 1250 kg", ',', 1.25, {}, 6, 4}),
    Incompleta({"campo longo demais falha e cai na letra '1'", "ABCD 1250 kg", ',', 0, {}, 6, 12}),
    Incompleta({"posições zeradas", "ABCD 1250 kg", ',', 0, {}, 0, 0}),
    {"resposta vazia", "", ',', 0, {}, 6, 4},
    Incompleta({"I instável", "ABCD I    kg", ',', kPesoInstavel, {}, 6, 4}),
    Incompleta({"N negativo", "ABCD N    kg", ',', kPesoNegativo, {}, 6, 4}),
    Incompleta({"S sobrecarga", "ABCD S    kg", ',', kSobrecarga, {}, 6, 4}),
    Incompleta({"outra letra", "ABCD X    kg", ',', 0, {}, 6, 4}),
    Incompleta({"campo além do fim", "ABCD 12", '.', 0.012, {}, 6, 10}),
    Incompleta({"dois separadores", "ABCD 1.2.5kg", ',', 0, {}, 6, 5}),
    Incompleta({"campo com sinal abaixo de zero é o código de negativo",
                "ABCD -0,5 kg",
                ',',
                kPesoNegativo,
                {},
                6,
                4}),
    Incompleta({"menos um quilo não é o código de instável",
                "ABCD -1,0 kg",
                ',',
                kPesoNegativo,
                {},
                6,
                4}),
    Incompleta({"menos nove mil gramas não é o código de sem leitura",
                "ABCD -9000kg",
                ',',
                kPesoNegativo,
                {},
                6,
                5}),
};

const InscricaoDePerfil kInscritoNenhum{{.modelo = TTvxBALModelo::balNenhum,
                                         .quadros = kQuadros,
                                         .quadro = QuadroGenerico,
                                         .posIni = 4,
                                         .posFim = 7}};
const InscricaoDePerfil kInscritoGenerica{{.modelo = TTvxBALModelo::balGenerica,
                                           .quadros = kQuadros,
                                           .quadro = QuadroGenerico,
                                           .posIni = 4,
                                           .posFim = 7}};

}  // namespace
}  // namespace tarvex::simulacao
