//  The frames of the Alfa (balAlfa): the status letter first, the weight in hundredths; a scale
//  that is not stable sends dashes in place of the weight.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroAlfa(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "I   ------\r";
    case SituacaoBalanca::Negativo:
      return "N   ------\r";
    case SituacaoBalanca::Sobrecarga:
      return "S   ------\r";
    case SituacaoBalanca::Estavel:
      break;
  }
  return "E   " + Inteiro(peso, 100, 6) + kCr;
}

double LeituraAlfa(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return static_cast<double>(std::llround(peso * 100)) / 100;
}

//  The 6 characters from 5, within the first 10; the status is the answer's first letter:
//    E _ _ _ 0 0 1 2 5 0 CR
//    1 2 3 4 5 6 7 8 9 0 11
const CasoDeQuadro kQuadros[] = {
    {"centésimos", "E   001250\r", ',', 12.5},
    {"ponto decimal", "E   012.50\r", ',', 12.5},
    {"vírgula sob ponto", "E   012,50\r", '.', 12.5},
    {"só os 10 primeiros", "E   0012509\r", ',', 12.5},
    {"campo curto com o CR não é número", "E   12\r", ',', 0},
    Incompleta({"sem campo", "E   ", ',', 0}),
    {"I instável", "I   ------\r", ',', kPesoInstavel},
    {"N negativo", "N   ------\r", ',', kPesoNegativo},
    {"S sobrecarga", "S   ------\r", ',', kSobrecarga},
    {"a letra só conta quando o peso falha", "I   001250\r", ',', 12.5},
    {"a letra é a da resposta aparada", "  I ------\r", ',', kPesoInstavel},
    {"sinal abaixo de zero: negativo", "E   -01250\r", ',', kPesoNegativo},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balAlfa,
                                   .quadros = kQuadros,
                                   .quadro = QuadroAlfa,
                                   .leitura = LeituraAlfa}};

}  // namespace
}  // namespace tarvex::simulacao
