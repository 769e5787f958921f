//  The frames of the Toledo 2090N (balToledo2090N): weight, tare and a status letter.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroToledo2090N(SituacaoBalanca situacao, double peso) {
  char status = '0';
  if (situacao == SituacaoBalanca::Instavel) status = 'x';
  if (situacao == SituacaoBalanca::Negativo) status = 'r';
  if (situacao == SituacaoBalanca::Sobrecarga) status = 's';
  return kStx + "1" + status + " " + Inteiro(peso, 1000, 6) + "000000" + kEtx;
}

//  Weight at f+4, tare at f+10 (f = the first STX), status 3rd of the answer.
//    STX 1 x _ 0 0 1 2 5 0 0 0 0 0 0 0 ETX
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 17
std::string Quadro2090N(char status, const std::string& tara = "000000",
                        const std::string& peso = "001250") {
  return kStx + "1" + status + " " + peso + tara + kEtx;
}

const CasoDeQuadro kProprios[] = {
    {"sem tara, status comum", Quadro2090N('0'), ',', 1.25},
    {"sem tara, x instável", Quadro2090N('x'), ',', kPesoInstavel},
    {"sem tara, X maiúsculo", Quadro2090N('X'), ',', kPesoInstavel},
    {"sem tara, r negativo", Quadro2090N('r'), ',', kPesoNegativo},
    {"sem tara, s sobrecarga", Quadro2090N('s'), ',', kSobrecarga},
    {"sem tara, y é o peso", Quadro2090N('y'), ',', 1.25},
    {"tara negativa conta como sem tara", Quadro2090N('x', "-00500"), ',', kPesoInstavel},
    {"com tara, y instável", Quadro2090N('y', "000500"), ',', kPesoInstavel},
    {"com tara, Y maiúsculo", Quadro2090N('Y', "000500"), ',', kPesoInstavel},
    {"com tara, s é zero", Quadro2090N('s', "000500"), ',', 0},
    {"com tara, x é o peso", Quadro2090N('x', "000500"), ',', 1.25},
    {"com tara, r é o peso", Quadro2090N('r', "000500"), ',', 1.25},
    {"peso com ponto", Quadro2090N('0', "000000", "01.250"), ',', 1.25},
    {"peso com vírgula sob ponto", Quadro2090N('0', "000000", "01,250"), '.', 1.25},
    {"peso que não é número", Quadro2090N('0', "000000", "00A250"), ',', 0},
    {"tara que não é número", Quadro2090N('0', "00A500"), ',', 0},
    {"sem tara no quadro", kStx + "10 001250" + kEtx, ',', 0},
    {"sem peso no quadro", kStx + "10 " + kEtx, ',', 0},
    // Its status bytes and digits begin a frame of the continuous output, cut: never a weight.
    Incompleta({"sem ETX", kStx + "10 001250000000", ',', kSemLeitura}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const std::vector<CasoDeQuadro> kQuadros = Juntar(kProprios, CasosContinuoToledo());

// The indicator's continuous output, with three decimals.
std::optional<std::string> QuadroContinuo(SituacaoBalanca situacao, double peso) {
  return QuadroContinuoSimulado(situacao, peso, 3);
}
constexpr VarianteQuadro kVariantes[] = {{"continuo", QuadroContinuo}};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balToledo2090N,
                                   .quadros = kQuadros,
                                   .quadro = QuadroToledo2090N,
                                   .variantes = kVariantes}};

}  // namespace
}  // namespace tarvex::simulacao
