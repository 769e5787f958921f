//  The frames of the Toledo BCS21 (balToledoBCS21): two-letter status and a weight with two
//  decimals; no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroToledoBCS21(SituacaoBalanca situacao, double peso) {
  // The BCS21 has no overload state, so that case yields no frame.
  if (situacao == SituacaoBalanca::Sobrecarga) return std::nullopt;
  // Unstable is "D+", negative "S-", stable "S+". The table reads "D-" and lowercase letters the
  // same way, and any other first letter as 0.
  const char* status = situacao == SituacaoBalanca::Instavel   ? "D+"
                       : situacao == SituacaoBalanca::Negativo ? "S-"
                                                               : "S+";
  // "%08.2f" pads to eight characters with two decimals: 1.25 gives "00001.25". That makes 1 + 2 +
  // 8 + 1 = 12 bytes with CR at the 12th. Only those eight characters are read, so trailing "kg"
  // is ignored.
  return kStx + status + Formatar("%08.2f", peso) + kCr;
}

double LeituraToledoBCS21(SituacaoBalanca situacao, double peso) {
  // Non-stable frames use the shared expectation for their state.
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // The expected value is parsed from the same two-decimal text the frame carries, so it matches
  // printf's rounding: 12.5 becomes "00012.50" and reads 12.5.
  return ValorDe(Formatar("%08.2f", peso));
}

//  The field from the last STX up to the CR; status, then 8 characters.
//    STX S + 0 0 0 0 1 . 2 5 CR
//    1   2 3 4 5 6 7 8 9 0 1 12
std::string QuadroBCS21(const std::string& campo) {
  // Wraps a raw field for the table, so the field need not be eight characters. Shorter or
  // malformed fields test the failure rows.
  return kStx + campo + kCr;
}

// CompletaEm(12) marks the answer whole at the first frame's CR, though the second frame, read
// from the last STX, decides the value. In the "lixo" row, CR is the 13th byte.
const CasoDeQuadro kQuadros[] = {
    {"S+ estável", QuadroBCS21("S+00001.25"), ',', 1.25},
    {"S+ sob ponto", QuadroBCS21("S+00001,25"), '.', 1.25},
    {"s+ minúsculo", QuadroBCS21("s+00012.50"), ',', 12.5},
    {"S- negativo", QuadroBCS21("S-00001.25"), ',', kPesoNegativo},
    {"D+ instável", QuadroBCS21("D+00001.25"), ',', kPesoInstavel},
    {"D- instável", QuadroBCS21("D-00001.25"), ',', kPesoInstavel},
    {"d+ minúsculo", QuadroBCS21("d+00001.25"), ',', kPesoInstavel},
    {"outro status", QuadroBCS21("X+00001.25"), ',', 0},
    {"só 8 caracteres contam", QuadroBCS21("S+00001.25kg"), ',', 1.25},
    {"branco antes do peso", QuadroBCS21("S+ 0001.25"), ',', 1.25},
    {"peso que não é número", QuadroBCS21("S+abcdefgh"), ',', kSemLeitura},
    {"dois separadores", QuadroBCS21("S+0001.2.5"), ',', kSemLeitura},
    {"S+ sem peso", QuadroBCS21("S+"), ',', kSemLeitura},
    Incompleta({"sem CR vai até o fim", kStx + "S+00001.25", ',', 1.25}),
    {"sem STX", "S+00001.25\r", ',', 1.25},
    CompletaEm(12, {"a última STX decide", QuadroBCS21("D+00001.00") + QuadroBCS21("S+00002.50"),
                    ',', 2.5}),
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// Registration with the frame generator and its matching two-decimal reading.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balToledoBCS21,
                                   .quadros = kQuadros,
                                   .quadro = QuadroToledoBCS21,
                                   .leitura = LeituraToledoBCS21}};

}  // namespace
}  // namespace tarvex::simulacao
