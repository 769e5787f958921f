//  The frames of the Filizola (balFilizola): the weight in thousandths between STX and ETX, or
//  a status letter in its place.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Builds the frame the simulated Filizola sends for a status. Each non-stable status fills the
// whole six-character field with one repeated letter and carries no weight. Only a stable status
// reaches the numeric field below.
std::optional<std::string> QuadroFilizola(SituacaoBalanca situacao, double peso) {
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
  // Stable weight goes through Inteiro with factor 1000 and width 6, the same six-character shape
  // as the table's 001250 that reads as 1.25.
  return kStx + Inteiro(peso, 1000, 6) + kEtx;
}

//    STX 0 0 1 2 5 0 ETX
//    1   2 3 4 5 6 7 8
std::string Filizola(const std::string& texto) {
  // Wraps any text in STX and ETX without checking it, so the table can also build odd fields such
  // as an empty one or one with a leading sign.
  return kStx + texto + kEtx;
}

// Each case pairs a raw answer with the process decimal separator and the reading expected from
// it. The 11- and 10-character cases fix how length changes the scale: 001250 0000 still reads
// 1.25, while 0001250000 is read whole as 1250.
const CasoDeQuadro kQuadros[] = {
    {"milésimos entre STX e ETX", Filizola("001250"), ',', 1.25},
    {"com ponto", Filizola("01.250"), ',', 1.25},
    {"vírgula sob ponto", Filizola("01,250"), '.', 1.25},
    CompletaEm(8, {"até o CR sem ETX", kStx + "001250" + kCr + "lixo", ',', 1.25}),
    Incompleta({"sem STX nem fim", "001250", ',', 1.25}),
    {"brancos em volta", Filizola("  001250  "), ',', 1.25},
    {"11 caracteres: os 6 primeiros em milésimos", Filizola("001250 0000"), ',', 1.25},
    {"11 caracteres com ponto ainda divide", Filizola("01.250 0000"), ',', 0.00125},
    {"10 caracteres: o texto todo", Filizola("0001250000"), ',', 1250},
    {"I instável", Filizola("IIIIII"), ',', kPesoInstavel},
    {"N negativo", Filizola("NNNNNN"), ',', kPesoNegativo},
    {"S sobrecarga", Filizola("SSSSSS"), ',', kSobrecarga},
    {"outra letra", Filizola("XXXXXX"), ',', 0},
    {"sinal abaixo de zero é o código de negativo", Filizola("-01250"), ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", Filizola("-1.000"), ',', kPesoNegativo},
    {"zero com sinal", Filizola("-0.000"), ',', 0},
    {"só STX e ETX", Filizola(""), ',', 0},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Registers the model with its cases and frame builder and no reading function, unlike the
// Magellan, Magna and Marel registrations.
const InscricaoDePerfil kInscrito{
    {.modelo = TTvxBALModelo::balFilizola, .quadros = kQuadros, .quadro = QuadroFilizola}};

}  // namespace
}  // namespace tarvex::simulacao
