//  The frames of the Rinnert (balRinnert) and Muller (balMuller): the weight with its sign or
//  status letter first, ended by ETX. The Rinnert marks a stable weight with "+"; the Muller
//  sends none (after a "+" it would keep only the digits).

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Builds the shared field of both models: a status letter or sign, the weight text, then ETX.
// Rinnert and Muller differ only in the prefix of a stable weight, which the caller passes in as
// `estavel`.
std::string Campo(SituacaoBalanca situacao, double peso, const char* estavel) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      // "I" takes the place of a sign. The table reads any "I"-led field, such as "I001.250", as
      // unstable whatever digits follow.
      return "I" + Decimal(peso, 7) + kEtx;
    case SituacaoBalanca::Negativo:
      // No letter here: a leading minus marks the negative state. With a value of -1.25, "%08.3f"
      // gives the eight characters "-001.250", and the table reads any minus-led field as the
      // negative code, even "-001.000" and "-009.000".
      return Formatar("%08.3f", AbaixoDeZero(peso)) + kEtx;
    case SituacaoBalanca::Sobrecarga:
      return "S" + Decimal(peso, 7) + kEtx;
    case SituacaoBalanca::Estavel:
      // Stable breaks out of the switch. The switch has no default, so any other value also
      // reaches the shared return below.
      break;
  }
  // `estavel` is a C string, so `+` works only because Decimal returns a std::string. The table
  // shows the seven-character form "001.250".
  return estavel + Decimal(peso, 7) + kEtx;
}

std::optional<std::string> QuadroRinnert(SituacaoBalanca situacao, double peso) {
  // "+" then seven characters, as in the table row "+001.250" + ETX, which reads 1.25.
  return Campo(situacao, peso, "+");
}

std::optional<std::string> QuadroMuller(SituacaoBalanca situacao, double peso) {
  // An empty prefix, because the Muller table reads "+001.250" + ETX as the bare digits 1250, not
  // 1.25. Passing "+" here would break every stable reading.
  return Campo(situacao, peso, "");
}

double LeituraRinnertMuller(SituacaoBalanca situacao, double peso) {
  // Status frames are checked against the shared expectation for their state.
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // The expected stable value is parsed back from the same seven-character text the frame carries.
  // The check then matches whatever rounding Decimal applies rather than the raw `peso`. This
  // holds for both models, since the "+" changes nothing in Rinnert.
  return ValorDe(Decimal(peso, 7));
}

//    + 0 0 1 . 2 5 0 ETX
//    1 2 3 4 5 6 7 8 9
const CasoDeQuadro kQuadrosRinnert[] = {
    {"os 7 depois do +", "+001.250" + kEtx, ',', 1.25},
    {"vírgula sob ponto", "+001,250" + kEtx, '.', 1.25},
    Incompleta({"o que passa dos 7 não conta", "+001.2509999", ',', 1.25}),
    {"+ no meio", "PS+001.250" + kEtx, ',', 1.25},
    {"sem +: a resposta sem o ETX", "001.250" + kEtx, ',', 1.25},
    Incompleta({"sem + nem ETX", "001.250", ',', 1.25}),
    {"sinal abaixo de zero é o código de negativo", "-001.250" + kEtx, ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "-001.000" + kEtx, ',', kPesoNegativo},
    {"menos nove quilos não é o código de sem leitura", "-009.000" + kEtx, '.', kPesoNegativo},
    {"I instável", "I001.250" + kEtx, ',', kPesoInstavel},
    {"I depois do +", "+IIIIIII" + kEtx, ',', kPesoInstavel},
    {"N negativo", "N001.250" + kEtx, ',', kPesoNegativo},
    {"S sobrecarga", "S001.250" + kEtx, ',', kSobrecarga},
    {"outra letra", "X001.250" + kEtx, ',', 0},
    {"só o ETX", kEtx, ',', 0},
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

//  As the Rinnert, but a text that does not end with ETX keeps only its digits.
const CasoDeQuadro kQuadrosMuller[] = {
    {"sem +, com ETX: decimal", "001.250" + kEtx, ',', 1.25},
    {"vírgula sob ponto", "001,250" + kEtx, '.', 1.25},
    Incompleta({"depois do +: só os dígitos", "+001.250X", ',', 1250}),
    {"depois do + o ETX fica de fora: só os dígitos", "+001.250" + kEtx, ',', 1250},
    Incompleta({"sem ETX: as letras somem", "I01.250", ',', 1250}),
    {"sinal abaixo de zero é o código de negativo", "-01.250" + kEtx, ',', kPesoNegativo},
    {"menos um quilo não é o código de instável", "-01.000" + kEtx, ',', kPesoNegativo},
    {"I instável", "I01.250" + kEtx, ',', kPesoInstavel},
    {"N negativo", "N01.250" + kEtx, ',', kPesoNegativo},
    {"S sobrecarga", "S01.250" + kEtx, ',', kSobrecarga},
    Incompleta({"sem dígitos", "abc", ',', 0}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Binds the model to its table, its frame generator and its reading. Both registrations share
// LeituraRinnertMuller, because each stable frame carries the same digits.
const InscricaoDePerfil kInscritoRinnert{{.modelo = TTvxBALModelo::balRinnert,
                                          .quadros = kQuadrosRinnert,
                                          .quadro = QuadroRinnert,
                                          .leitura = LeituraRinnertMuller}};
// Muller differs only in its table and in the generator without "+".
const InscricaoDePerfil kInscritoMuller{{.modelo = TTvxBALModelo::balMuller,
                                         .quadros = kQuadrosMuller,
                                         .quadro = QuadroMuller,
                                         .leitura = LeituraRinnertMuller}};

}  // namespace
}  // namespace tarvex::simulacao
