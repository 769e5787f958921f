//  The frames of the Toledo 9091, 8530 and 8540 (balToledo9091_8530_8540): whole kilograms, no
//  states.
#include <cmath>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroToledo9091(SituacaoBalanca situacao, double peso) {
  // These models send no states, so every non-stable case yields no frame.
  if (situacao != SituacaoBalanca::Estavel) return std::nullopt;
  // A blank at the 4th makes the weight read from the 5th: six whole-kilogram digits, then six
  // tare zeros and CR. The table's "AB 001250" reads 1250.
  return kStx + "AB " + Inteiro(peso, 1, 6) + "000000" + kCr;
}

// The state is ignored because only stable frames exist. std::llround rounds halves away from
// zero, so 12.5 expects 13 and 1.4 expects 1.
double LeituraToledo9091(SituacaoBalanca, double peso) {
  return static_cast<double>(std::llround(peso));
}

//  Whole kilograms, from 5 when the 4th is a blank, else from 4.
//    STX A B _ 0 0 1 2 5 0
//    1   2 3 4 5 6 7 8 9 0
const CasoDeQuadro kProprios[] = {
    Incompleta({"4º branco: da 5ª, sem dividir", kStx + "AB 001250", ',', 1250}),
    {"com tara e CR depois", kStx + "AB 001250000000" + kCr, ',', 1250},
    Incompleta({"4º não branco: da 4ª", kStx + "AB0001250", ',', 125}),
    Incompleta({"4º letra: não é número", kStx + "ABC001250", ',', 0}),
    Incompleta({"brancos à esquerda", kStx + "AB   1250", ',', 1250}),
    Incompleta({"campo curto", kStx + "AB 12", ',', 12}),
    Incompleta({"campo vazio", kStx + "AB ", ',', 0}),
    Incompleta({"com ponto não é inteiro", kStx + "AB 0012.5", ',', 0}),
    Incompleta({"campo com sinal abaixo de zero é o código de negativo", kStx + "AB -00009", ',',
                kPesoNegativo}),
    Incompleta({"menos dez não é o código de sobrecarga", kStx + "AB -00010", ',', kPesoNegativo}),
    Incompleta({"STX em qualquer lugar", "AB 001250" + kStx, ',', 1250}),
    Incompleta({"sem STX", "AB 001250", ',', kSemLeitura}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura}),
    {"vazia", "", ',', kSemLeitura},
};

// Own rows first, then the continuous-output rows shared with the other Toledo models.
const std::vector<CasoDeQuadro> kQuadros = Juntar(kProprios, CasosContinuoToledo());

// The indicator's continuous output, with three decimals: not rounded to whole kilograms.
std::optional<std::string> QuadroContinuo(SituacaoBalanca situacao, double peso) {
  // Three decimals, as the other continuous variants in this document pass.
  return QuadroContinuoSimulado(situacao, peso, 3);
}
// One variant, named "continuo", beside the default generator.
constexpr VarianteQuadro kVariantes[] = {{"continuo", QuadroContinuo}};

// Unlike the 2090N, this one also registers a reading, the whole-kilogram rounding above.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balToledo9091_8530_8540,
                                   .quadros = kQuadros,
                                   .quadro = QuadroToledo9091,
                                   .leitura = LeituraToledo9091,
                                   .variantes = kVariantes}};

}  // namespace
}  // namespace tarvex::simulacao
