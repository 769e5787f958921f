//  The frames of the Marte (balMarte), read by the configured positions like the generic scale's
//  (PosIni 5, PosFim 7 here): the weight, or a status letter repeated.
#include <cmath>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroMarte(SituacaoBalanca situacao, double peso) {
  std::string campo = Formatar("%7.3f", std::fabs(peso)).substr(0, 7);
  if (situacao == SituacaoBalanca::Instavel) campo = "IIIIIII";
  if (situacao == SituacaoBalanca::Negativo) campo = "NNNNNNN";
  if (situacao == SituacaoBalanca::Sobrecarga) campo = "SSSSSSS";
  return "PB: " + campo + " kg\r\n";
}

double LeituraMarte(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Formatar("%7.3f", peso).substr(0, 7));
}

//  The weight at PosIni 5 for PosFim 7 characters:
//    P B : _ _ _ 1 . 2 5 0 _ k g CR LF
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 15 16
const CasoDeQuadro kQuadros[] = {
    {"ponto decimal", "PB:   1.250 kg\r\n", ',', 1.25, {}, 5, 7},
    {"vírgula sob ponto", "PB:   1,250 kg\r\n", '.', 1.25, {}, 5, 7},
    {"inteiro em gramas", "PB:    1250 kg\r\n", ',', 1.25, {}, 5, 7},
    {"I instável", "PB: IIIIIII kg\r\n", ',', kPesoInstavel, {}, 5, 7},
    {"N negativo", "PB: NNNNNNN kg\r\n", ',', kPesoNegativo, {}, 5, 7},
    {"S sobrecarga", "PB: SSSSSSS kg\r\n", ',', kSobrecarga, {}, 5, 7},
    {"sinal abaixo de zero: negativo", "PB:  -1.250 kg\r\n", ',', kPesoNegativo, {}, 5, 7},
    {"posições zeradas: sempre 0", "PB:   1.250 kg\r\n", ',', 0, {}, 0, 0},
    {"vazia", "", ',', 0, {}, 5, 7},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balMarte,
                                   .quadros = kQuadros,
                                   .quadro = QuadroMarte,
                                   .posIni = 5,
                                   .posFim = 7,
                                   .leitura = LeituraMarte}};

}  // namespace
}  // namespace tarvex::simulacao
