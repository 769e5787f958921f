//  Skeleton of a frame file: copy to tools/simulador/quadros_<family>.cpp. The frames of Xxx
//  (balXxx): stable, unstable and negative; no overload.
#include "tools/simulador/quadros.h"
#include "tools/simulador/campos.h"

namespace tarvex::simulacao {
namespace {

// The model's frame for any weight and situation: what the simulator plays for "peso 12,5".
// Nothing for a situation the protocol cannot tell.
std::optional<std::string> QuadroXxx(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Sobrecarga) return std::nullopt;
  const char* status = situacao == SituacaoBalanca::Instavel   ? "D+"
                       : situacao == SituacaoBalanca::Negativo ? "S-"
                                                               : "S+";
  return kStx + status + Formatar("%08.2f", peso) + kCr;
}

// What the driver reads from a built frame, when it is not the weight or the situation's code
// (here: two decimals).
double LeituraXxx(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Formatar("%08.2f", peso));
}

// The table: every rule of the interpretation, its edges and its failures, one row each.
// {legend, answer, decimal separator in force, expected reading, answers read before (when the
// driver's state matters), PosIni, PosFim (generic model only)}
const CasoDeQuadro kQuadros[] = {
    {"S+ estável", kStx + "S+00001.25" + kCr, ',', 1.25},
    {"S+ sob ponto", kStx + "S+00001,25" + kCr, '.', 1.25},
    {"S- negativo", kStx + "S-00001.25" + kCr, ',', kPesoNegativo},
    {"D+ instável", kStx + "D+00001.25" + kCr, ',', kPesoInstavel},
    {"lixo", "#@!?*&%$#@!?\r\n", ',', 0},
    {"vazia", "", ',', 0},
};

// Puts the model on the list that the table test, the simulator and the fuzz seeds go through.
// .pedaco sends the frames in pieces, as a slow serial line delivers them.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balXxx,
                                   .quadros = kQuadros,
                                   .quadro = QuadroXxx,
                                   .leitura = LeituraXxx}};

}  // namespace
}  // namespace tarvex::simulacao
