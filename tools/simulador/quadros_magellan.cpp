//  The frames of the Magellan (balMagellan): the short answer, in thousandths, with the status
//  letters I, N and S.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// The simulator produces only the short answer: STX, a six-character field, ETX. The long answer
// and its two-decimals flag appear only in the table.
std::optional<std::string> QuadroMagellan(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return kStx + "IIIIII" + kEtx;
    case SituacaoBalanca::Negativo:
      return kStx + "NNNNNN" + kEtx;
    case SituacaoBalanca::Sobrecarga:
      return kStx + "SSSSSS" + kEtx;
    case SituacaoBalanca::Estavel:
      break;
  }
  // Stable weight as whole thousandths in six characters, so 1.25 matches the table's 001250.
  return kStx + Inteiro(peso, 1000, 6) + kEtx;
}

// A non-stable status takes LeituraEsperada. A stable one is rounded to thousandths because the
// field holds whole thousandths: 1.2504 gives llround(1250.4) = 1250, then 1.25.
double LeituraMagellan(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // Rounding here keeps the expected value equal to what the six-digit field can express.
  return static_cast<double>(std::llround(peso * 1000)) / 1000;
}

//  The long answer, 21 characters: the weight at 3 to 8, the two-decimals flag in the 9th.
//    STX 0 0 0 1 2 5 0 8 0 0 0 0 0 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
std::string Longa(const std::string& peso, char aviso) {
  // Long answer: STX, a 0, the six-character weight, the flag character, eleven zeros and CR. With
  // STX as 1, that puts the weight at 3 to 8 and the flag at 9, provided peso has six characters.
  return kStx + "0" + peso + aviso + std::string(11, '0') + kCr;
}

//  The short answer: between the STX and the ETX (the CR without an ETX).
//    STX 0 0 1 2 5 0 ETX
//    1   2 3 4 5 6 7 8
const std::string kCurta125 = kStx + "001250" + kEtx;

// The flag persists across answers: after a long answer with flag 8, later short answers and long
// ones with flag 0 read 001250 as 12.5. The braced element lists the answers that came before the
// case. A 20-character answer counts as short, so its ninth character never sets the flag.
const CasoDeQuadro kQuadros[] = {
    {"curta: milésimos", kCurta125, ',', 1.25},
    {"curta com ponto", kStx + "1.250" + kEtx, ',', 1.25},
    {"curta com ponto sob ponto", kStx + "1.250" + kEtx, '.', 1.25},
    {"vírgula sob vírgula", kStx + "1,250" + kEtx, ',', 1.25},
    {"vírgula sob ponto não é separador", kStx + "1,250" + kEtx, '.', 0},
    {"curta até o CR sem ETX", kStx + "001250" + kCr, ',', 1.25},
    Incompleta({"curta sem ETX nem CR: até o fim", kStx + "001250", ',', 1.25}),
    {"curta com brancos", kStx + "  1250 " + kEtx, ',', 1.25},
    Incompleta({"ETX antes do STX: nada", kEtx + kStx + "001250", ',', 0}),
    {"curta I instável", kStx + "IIIIII" + kEtx, ',', kPesoInstavel},
    {"curta N negativo", kStx + "NNNNNN" + kEtx, ',', kPesoNegativo},
    {"curta S sobrecarga", kStx + "SSSSSS" + kEtx, ',', kSobrecarga},
    {"sinal abaixo de zero: negativo", kStx + "-01250" + kEtx, ',', kPesoNegativo},
    {"longa sem aviso: milésimos", Longa("001250", '0'), ',', 1.25},
    {"longa com aviso: centésimos", Longa("001250", '8'), ',', 12.5},
    {"longa com ponto", Longa("01.250", '8'), ',', 1.25},
    {"longa I instável", Longa("IIIIII", '0'), ',', kPesoInstavel},
    {"o aviso fica para as curtas seguintes", kCurta125, ',', 12.5, {Longa("001250", '8')}},
    {"e para as longas sem aviso", Longa("001250", '0'), ',', 12.5, {Longa("000000", '8')}},
    CompletaEm(8, {"20 caracteres é curta: o 9º não é aviso",
                   kCurta125 + "8" + std::string(11, ' '), ',', 1.25}),
    {"depois dela a longa segue em milésimos",
     Longa("001250", '0'),
     ',',
     1.25,
     {kCurta125 + "8" + std::string(11, ' ')}},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Registers the model with LeituraMagellan, so stable tests expect the rounded thousandths.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balMagellan,
                                   .quadros = kQuadros,
                                   .quadro = QuadroMagellan,
                                   .leitura = LeituraMagellan}};

}  // namespace
}  // namespace tarvex::simulacao
