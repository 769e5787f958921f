//  The frames of the Capital (balCapital): the weight with its sign; no unstable, no overload.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::string CampoCapital(double peso) {
  return Formatar("%8.3f", peso);
}

std::optional<std::string> QuadroCapital(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Instavel || situacao == SituacaoBalanca::Sobrecarga)
    return std::nullopt;
  return "E" + CampoCapital(situacao == SituacaoBalanca::Negativo ? -peso : peso) + "K" + kCr;
}

// A negative zero is no weight below zero.
double LeituraCapital(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Negativo && ValorDe(CampoCapital(peso)) == 0) return 0;
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(CampoCapital(peso));
}

//  After the last "E", up to the character before the CR:
//    E _ _ 1 . 2 5 0 K CR
//    1 2 3 4 5 6 7 8 9 10
const CasoDeQuadro kQuadros[] = {
    {"ponto decimal", "E  1.250K\r", ',', 1.25},
    {"vírgula sob ponto", "E  1,250K\r", '.', 1.25},
    {"o caractere antes do CR fica de fora", "E  1.2509\r", ',', 1.25},
    {"o último E conta", "PESO E  2.500K\r", ',', 2.5},
    Incompleta({"sem CR: até o fim", "E  1.250", ',', 1.25}),
    {"sem E: do começo", "  1.250K\r", ',', 1.25},
    {"E logo antes do CR: nada", "1.250E\r", ',', 0},
    {"inteiro: quilos", "E   1250K\r", ',', 1250},
    {"sinal abaixo de zero: negativo", "E -1.250K\r", ',', kPesoNegativo},
    {"letras não são status", "E  IIIIIK\r", ',', 0},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balCapital,
                                   .quadros = kQuadros,
                                   .quadro = QuadroCapital,
                                   .leitura = LeituraCapital}};

}  // namespace
}  // namespace tarvex::simulacao
