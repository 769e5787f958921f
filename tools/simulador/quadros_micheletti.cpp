//  The frames of the Micheletti (balMicheletti): the weight with its sign; no unstable, no
//  overload.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::string CampoMicheletti(double peso) {
  return Formatar("%7.3f", peso);
}

std::optional<std::string> QuadroMicheletti(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Instavel || situacao == SituacaoBalanca::Sobrecarga)
    return std::nullopt;
  return "PB:" + CampoMicheletti(situacao == SituacaoBalanca::Negativo ? -peso : peso) + kCr;
}

// A negative zero is no weight below zero.
double LeituraMicheletti(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Negativo && ValorDe(CampoMicheletti(peso)) == 0) return 0;
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(CampoMicheletti(peso));
}

//  The 7 characters from 4, within the first 10:
//    P B : _ 1 2 . 5 0 0 CR
//    1 2 3 4 5 6 7 8 9 0 11
const CasoDeQuadro kQuadros[] = {
    {"ponto decimal", "PB: 12.500\r", ',', 12.5},
    {"vírgula sob ponto", "PB: 12,500\r", '.', 12.5},
    {"inteiro: quilos", "PB:0001250\r", ',', 1250},
    {"só até o 10º", "PB: 12.5009\r", ',', 12.5},
    {"campo curto", "PB:1.5\r", ',', 1.5},
    {"sem cabeçalho o campo começa no meio", " 12.500\r", ',', 0.5},
    {"sinal abaixo de zero: negativo", "PB:-12.500\r", ',', kPesoNegativo},
    {"menos zero é zero", "PB: -0.000\r", ',', 0},
    {"letras não são status", "PB:IIIIIII\r", ',', 0},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balMicheletti,
                                   .quadros = kQuadros,
                                   .quadro = QuadroMicheletti,
                                   .leitura = LeituraMicheletti}};

}  // namespace
}  // namespace tarvex::simulacao
