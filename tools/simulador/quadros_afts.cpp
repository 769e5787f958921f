//  The frames of the AFTS (balAFTS): the weight reversed, the status letters I, N and S.
#include <algorithm>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::string Invertido(std::string texto) {
  std::reverse(texto.begin(), texto.end());
  return texto;
}

// A situation other than stable sends its letter seven times in place of the weight. A stable
// weight gets as many decimals as fit in 7 characters and the field is reversed whole: 1.25 gives
// 001.250, sent as =052.100 and CR.
std::optional<std::string> QuadroAFTS(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "=IIIIIII\r";
    case SituacaoBalanca::Negativo:
      return "=NNNNNNN\r";
    case SituacaoBalanca::Sobrecarga:
      return "=SSSSSSS\r";
    case SituacaoBalanca::Estavel:
      break;
  }
  // 1250 kg does not fit with three decimals (1250.000 is 8 characters), so Decimal gives 1250.00,
  // which is sent reversed as 00.0521.
  return "=" + Invertido(Decimal(peso, 7)) + "\r";
}

double LeituraAFTS(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // The expected reading is the field the frame carries, not the simulated weight. For example,
  // 12345.678 fits in 7 characters only with one decimal, so the driver reads 12345.7.
  return ValorDe(Decimal(peso, 7));
}

//  The 7 characters from 2, reversed:
//    = 0 5 2 , 1 0 0 CR
//    1 2 3 4 5 6 7 8 9
const CasoDeQuadro kQuadros[] = {
    {"invertido com vírgula", "=052,100\r", ',', 1.25},
    {"invertido com ponto", "=052.100\r", ',', 1.25},
    {"vírgula sob ponto", "=052,100\r", '.', 1.25},
    {"brancos aparados antes de inverter", "=  52.1 \r", ',', 1.25},
    {"só 7 caracteres", "=052.1009\r", ',', 1.25},
    {"inteiro: quilos", "=0521000\r", ',', 1250},
    {"sinal, invertido, vai para a frente", "=052.1-\r", ',', kPesoNegativo},
    {"I instável", "=IIIIIII\r", ',', kPesoInstavel},
    {"N negativo", "=NNNNNNN\r", ',', kPesoNegativo},
    {"S sobrecarga", "=SSSSSSS\r", ',', kSobrecarga},
    {"a letra lida é a do texto invertido", "=IIIIIIX\r", ',', 0},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Registers the AFTS profile on the list during static initialization.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balAFTS,
                                   .quadros = kQuadros,
                                   .quadro = QuadroAFTS,
                                   .leitura = LeituraAFTS}};

}  // namespace
}  // namespace tarvex::simulacao
