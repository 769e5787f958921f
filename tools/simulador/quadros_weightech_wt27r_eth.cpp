//  The frames of the Weightech WT27R over Ethernet (balWeightechWT27R_ETH): status, unit, sign
//  and a 6-character weight in kilograms.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Every frame is the 9-character header and a 6-character field ending in CR LF: status at 1, unit
// at 4 and 5, sign at 9, weight at 10 to 15. Movement changes only the status letter to "I", and a
// negative weight changes only the sign, leaving the field positive. Overload keeps the header and
// replaces the field with "999999", which the table reads as kSobrecarga.
std::optional<std::string> QuadroWeightechWT27R(SituacaoBalanca situacao, double peso) {
  std::string campo = Decimal(peso, 6);
  std::string cabecalho = "S, kg,GS+";
  if (situacao == SituacaoBalanca::Instavel) cabecalho = "I, kg,GS+";
  if (situacao == SituacaoBalanca::Negativo) cabecalho = "S, kg,GS-";
  if (situacao == SituacaoBalanca::Sobrecarga) campo = "999999";
  return cabecalho + campo + "\r\n";
}

// A stable frame is expected as the value of the same 6-character field; other situations come
// from LeituraEsperada.
double LeituraWeightechWT27R(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Decimal(peso, 6));
}

//  Trimmed: the status in 1, the unit in 4 and 5, the sign in 9, the weight in 10 to 15:
//    S , _ k g , G S + 0 1 . 2 5 0 CR LF
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5
const CasoDeQuadro kQuadros[] = {
    {"kg com ponto", "S, kg,GS+01.250\r\n", ',', 1.25},
    {"kg com vírgula sob ponto", "S, kg,GS+01,250\r\n", '.', 1.25},
    {"kg inteiro: quilos", "S, kg,GS+001250\r\n", ',', 1250},
    {"KG maiúsculo: quilos", "S, KG,GS+001250\r\n", ',', 1250},
    {"g inteiro: gramas", "S, g ,GS+001250\r\n", ',', 1.25},
    {"g com o separador regional: sem dividir", "S, g ,GS+01.250\r\n", '.', 1.25},
    {"g com outro separador: divide", "S, g ,GS+01.250\r\n", ',', 0.00125},
    {"brancos em volta", "  S, kg,GS+01.250  \r\n", ',', 1.25},
    {"I instável", "I, kg,GS+01.250\r\n", ',', kPesoInstavel},
    {"- na 9ª: negativo", "S, kg,GS-01.250\r\n", ',', kPesoNegativo},
    {"999999 sobrecarga", "S, kg,GS+999999\r\n", ',', kSobrecarga},
    {"curta: a última fica na 9ª", "12-\r\n", ',', kPesoNegativo},
    {"peso curto: nada", "S, kg,GS+1.25\r\n", ',', 0},
    {"peso que não é número", "S, kg,GS+ABCDEF\r\n", ',', 0},
    {"sinal no peso abaixo de zero: negativo", "S, kg,GS+-1.250\r\n", ',', kPesoNegativo},
    {"lixo", "#@!?*&%$#@!?\r\n", ',', 0},
    {"vazia", "", ',', 0},
};

// Only kilogram frames are generated; the gram cases in the table are there for reading alone.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balWeightechWT27R_ETH,
                                   .quadros = kQuadros,
                                   .quadro = QuadroWeightechWT27R,
                                   .leitura = LeituraWeightechWT27R}};

}  // namespace
}  // namespace tarvex::simulacao
