//  The frames of the Saturno (balSaturno): digits with the high bit set, "." as the decimal
//  point, the status letters I, N and S. The driver reads the point only where it is the
//  regional decimal separator.
#include "base/regional.h"
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Each digit with the high bit set, as the scale sends them.
std::string BitAlto(std::string texto) {
  for (char& c : texto)
    if (c >= '0' && c <= '9') c = static_cast<char>(static_cast<unsigned char>(c) | 0xB0);
  return texto;
}

std::optional<std::string> QuadroSaturno(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "IIIIIII\r\n";
    case SituacaoBalanca::Negativo:
      return "NNNNNNN\r\n";
    case SituacaoBalanca::Sobrecarga:
      return "SSSSSSS\r\n";
    case SituacaoBalanca::Estavel:
      break;
  }
  return BitAlto(Decimal(peso, 7)) + "\r\n";
}

double LeituraSaturno(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return RegionalAtual().separadorDecimal == '.' ? ValorDe(Decimal(peso, 7)) : 0;
}

//  Before the first "E" (the first "O" without one), or the first 9 characters:
//    0xB0 0xB0 0xB1 . 0xB2 0xB5 0xB0 E CR LF
//    1    2    3    4 5    6    7    8 9  10
const std::string kSaturno125 = "\xB0\xB0\xB1.\xB2\xB5\xB0";

const CasoDeQuadro kQuadros[] = {
    {"bit alto e ponto sob ponto", kSaturno125 + "E\r\n", '.', 1.25},
    {"bit alto e ponto sob vírgula", kSaturno125 + "E\r\n", ',', 0},
    {"vírgula sob vírgula",
     "\xB0\xB0\xB1,\xB2\xB5\xB0"
     "E\r\n",
     ',', 1.25},
    {"vírgula sob ponto",
     "\xB0\xB0\xB1,\xB2\xB5\xB0"
     "E\r\n",
     '.', 0},
    {"dígitos comuns", "001.250\r\n", '.', 1.25},
    Incompleta({"[CR] e [LF] escritos", "001.250[CR][LF]", '.', 1.25}),
    {"sem E nem O: os 9 primeiros", "12.3456789\r\n", '.', 12.345678},
    {"antes do O", "001.250O\r\n", '.', 1.25},
    {"E antes do O", "1.5E2.5O\r\n", '.', 1.5},
    {"e minúsculo conta", "001.250e\r\n", '.', 1.25},
    {"inteiro: quilos", "0000012E\r\n", '.', 12},
    {"só E: nada", "E\r\n", '.', 0},
    {"I instável", "IIIIIII\r\n", '.', kPesoInstavel},
    {"N negativo", "NNNNNNN\r\n", ',', kPesoNegativo},
    {"S sobrecarga", "SSSSSSS\r\n", '.', kSobrecarga},
    {"sinal abaixo de zero: negativo", "-001.250\r\n", '.', kPesoNegativo},
    {"brancos", "   \r\n", '.', 0},
    {"lixo", "#@!?*&%$#@!?\r\n", '.', 0},
    {"vazia", "", '.', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balSaturno,
                                   .quadros = kQuadros,
                                   .quadro = QuadroSaturno,
                                   .leitura = LeituraSaturno}};

}  // namespace
}  // namespace tarvex::simulacao
