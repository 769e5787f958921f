//  The frames of the Digitron (balDigitron) and the Digitron UL (balDigitron_UL): hundredths,
//  and the status letters I, N and S.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// The weight field in hundredths, or the situation's letter repeated.
std::string CampoDigitron(SituacaoBalanca situacao, double peso, int largura) {
  // A situation other than stable fills the field with its letter repeated to the field's width,
  // so a letter frame is as long as a weight frame of that width.
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return std::string(static_cast<std::size_t>(largura), 'I');
    case SituacaoBalanca::Negativo:
      return std::string(static_cast<std::size_t>(largura), 'N');
    case SituacaoBalanca::Sobrecarga:
      return std::string(static_cast<std::size_t>(largura), 'S');
    case SituacaoBalanca::Estavel:
      break;
  }
  // The weight goes in hundredths, zero-filled: 12.5 kg becomes 1250, written 001250 at width 6
  // and 0001250 at width 7. The width is only a minimum, so a weight that needs more digits still
  // gets them.
  return Inteiro(peso, 100, largura);
}

// Digitron sends the six-character field between STX and ETX, as STX 001250 ETX for 12.5 kg.
std::optional<std::string> QuadroDigitron(SituacaoBalanca situacao, double peso) {
  return kStx + CampoDigitron(situacao, peso, 6) + kEtx;
}

// Digitron UL sends a leading D, a seven-character field and CR, as D0001250 and CR, which matches
// the first row of its table.
std::optional<std::string> QuadroDigitronUL(SituacaoBalanca situacao, double peso) {
  return "D" + CampoDigitron(situacao, peso, 7) + kCr;
}

// Both models use this reading. The driver reads hundredths, so the expected value is the weight
// rounded as the field rounds it: 1.234 kg is sent as 123 and read as 1.23.
double LeituraEmCentesimos(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return static_cast<double>(std::llround(peso * 100)) / 100;
}

//  The first 10 characters, without the STX, up to the ETX:
//    STX 0 0 1 2 5 0 ETX
//    1   2 3 4 5 6 7 8
const CasoDeQuadro kQuadrosDigitron[] = {
    {"centésimos", kStx + "001250" + kEtx, ',', 12.5},
    {"ponto decimal", kStx + "12.50" + kEtx, ',', 12.5},
    {"vírgula sob ponto", kStx + "12,50" + kEtx, '.', 12.5},
    {"sem STX", "001250" + kEtx, ',', 12.5},
    Incompleta({"sem ETX: os 10 primeiros", kStx + "0001250000000", ',', 1250}),
    CompletaEm(6, {"ETX corta antes", kStx + "0012" + kEtx + "99", ',', 0.12}),
    {"I instável", kStx + "IIIIII" + kEtx, ',', kPesoInstavel},
    {"N negativo", kStx + "NNNNNN" + kEtx, ',', kPesoNegativo},
    {"S sobrecarga", kStx + "SSSSSS" + kEtx, ',', kSobrecarga},
    {"sinal abaixo de zero: negativo", kStx + "-00125" + kEtx, ',', kPesoNegativo},
    {"outra letra: sem leitura", kStx + "XXXXXX" + kEtx, ',', kSemLeitura},
    {"vazio depois do corte: sem leitura", kStx + kEtx, ',', kSemLeitura},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura}),
    {"vazia", "", ',', kSemLeitura},
};

//  The first 8 characters, without the leading D, E, F and "@", each once, in this order:
//    D 0 0 0 1 2 5 0 CR
//    1 2 3 4 5 6 7 8 9
const CasoDeQuadro kQuadrosDigitronUL[] = {
    {"D e centésimos", "D0001250\r", ',', 12.5},
    {"E", "E0001250\r", ',', 12.5},
    {"F", "F0001250\r", ',', 12.5},
    {"@", "@0001250\r", ',', 12.5},
    {"sem prefixo", "00001250\r", ',', 12.5},
    {"D, E, F e @ em ordem", "DEF@0012\r", ',', 0.12},
    {"fora de ordem o D fica", "ED001250\r", ',', kSemLeitura},
    {"ponto decimal", "D012.500\r", ',', 12.5},
    {"vírgula sob ponto", "D012,500\r", '.', 12.5},
    {"só os 8 primeiros", "D00012509\r", ',', 12.5},
    {"CR entre os 8: sem leitura", "D12500\r", ',', kSemLeitura},
    Incompleta({"só prefixos: sem leitura", "DEF@", ',', kSemLeitura}),
    {"I instável", "IIIIIII\r", ',', kPesoInstavel},
    {"N negativo", "DNNNNNNN\r", ',', kPesoNegativo},
    {"S sobrecarga", "DSSSSSSS\r", ',', kSobrecarga},
    {"sinal abaixo de zero: negativo", "D-001250\r", ',', kPesoNegativo},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura}),
    {"vazia", "", ',', kSemLeitura},
};

// Both models are registered from this file, each with its own table and frame builder but the
// same reading. Each object adds its profile during static initialization.
const InscricaoDePerfil kInscritoDigitron{{.modelo = TTvxBALModelo::balDigitron,
                                           .quadros = kQuadrosDigitron,
                                           .quadro = QuadroDigitron,
                                           .leitura = LeituraEmCentesimos}};
const InscricaoDePerfil kInscritoDigitronUL{{.modelo = TTvxBALModelo::balDigitron_UL,
                                             .quadros = kQuadrosDigitronUL,
                                             .quadro = QuadroDigitronUL,
                                             .leitura = LeituraEmCentesimos}};

}  // namespace
}  // namespace tarvex::simulacao
