//  The frames of the Urano POP (balUranoPOP): the net weight after "PESO L:", the status letters
//  I and N; no overload.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroUranoPOP(SituacaoBalanca situacao, double peso) {
  std::string campo = Decimal(peso, 6);
  if (situacao == SituacaoBalanca::Sobrecarga) return std::nullopt;
  if (situacao == SituacaoBalanca::Instavel) campo = "IIIIII";
  if (situacao == SituacaoBalanca::Negativo) campo = "NNNNNN";
  return "PESO L: " + campo + "kg TARA: 0.000kg\r\n";
}

double LeituraUranoPOP(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Decimal(peso, 6));
}

//  From "PESO L:", after its ":" and a blank, up to two before the "g":
//    P E S O _ L : _ 0 1 , 2 5 0 k g
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6
const CasoDeQuadro kQuadros[] = {
    {"PESO L: com vírgula", "PESO L: 01,250kg\r\n", ',', 1.25},
    {"PESO L: com ponto", "PESO L: 01.250kg TARA: 0.000kg\r\n", ',', 1.25},
    {"PESO L: vírgula sob ponto", "PESO L: 01,250kg\r\n", '.', 1.25},
    {"PESO L: em gramas", "PESO L: 001250kg\r\n", ',', 1.25},
    {"PESO L: no meio da resposta", "BRUTO PESO L: 01.250kg\r\n", ',', 1.25},
    {"PESO L: com brancos à esquerda", "PESO L:   1.25kg\r\n", ',', 1.25},
    {"PESO L: sem g: nada", "PESO L: 01.250\r\n", ',', 0},
    {"sem PESO L: os 6 que terminam dois antes do kg", "01.250 kg\r\n", ',', 1.25},
    {"sem PESO L: TARA: não é peso", "TARA: 01.250 kg\r\n", ',', 0},
    {"sem PESO L nem kg", "01.250\r\n", ',', 0},
    {"kg perto do começo", "1.25kg\r\n", ',', 0},
    {"I instável", "PESO L: IIIIIIkg\r\n", ',', kPesoInstavel},
    {"N negativo", "PESO L: NNNNNNkg\r\n", ',', kPesoNegativo},
    {"S não é sobrecarga", "PESO L: SSSSSSkg\r\n", ',', 0},
    {"sinal abaixo de zero: negativo", "PESO L: -1.250kg\r\n", ',', kPesoNegativo},
    {"lixo", "#@!?*&%$#@!?\r\n", ',', 0},
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balUranoPOP,
                                   .quadros = kQuadros,
                                   .quadro = QuadroUranoPOP,
                                   .leitura = LeituraUranoPOP}};

}  // namespace
}  // namespace tarvex::simulacao
