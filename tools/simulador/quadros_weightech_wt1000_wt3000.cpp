//  The frames of the Weightech WT1000 (balWeightechWT1000) and WT3000_ABS
//  (balWeightechWT3000_ABS): a line of fixed length after an LF, "1" first while the scale moves;
//  no overload.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// Each frame starts with an LF, and the fields are counted from the byte after it.
const std::string kLf = "\n";

// The line: status, the filler up to the weight, the 7 characters of the weight, the rest.
std::optional<std::string> Linha(SituacaoBalanca situacao, double peso, const char* preenchimento,
                                 const char* fim) {
  if (situacao == SituacaoBalanca::Sobrecarga) return std::nullopt;
  // Only movement sets the status to "1". A negative weight keeps "0" and shows only in the sign
  // of the weight field.
  const char* status = situacao == SituacaoBalanca::Instavel ? "1" : "0";
  const double valor = situacao == SituacaoBalanca::Negativo ? AbaixoDeZero(peso) : peso;
  return kLf + status + preenchimento + Decimal(valor, 7) + fim + kCr;
}

std::optional<std::string> QuadroWT1000(SituacaoBalanca situacao, double peso) {
  // The 17-character filler puts the weight at positions 19 to 25 after the LF (1 status byte + 17
  // filler), with no trailer.
  return Linha(situacao, peso, "  B 001  BRUTO   ", "");
}

std::optional<std::string> QuadroWT3000(SituacaoBalanca situacao, double peso) {
  // The 6-character filler puts the weight at positions 8 to 14 and "kg" at 15 and 16.
  return Linha(situacao, peso, " B 01 ", "kg");
}

// Both models share this reading, since both write the weight as Decimal(peso, 7). A stable frame
// is expected as the value of that text; the rest come from LeituraEsperada.
double LeituraWeightech(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Decimal(peso, 7));
}

//    0 _ _ B _ 0 0 1 _ _ B R U T O _ _ _ 0 0 1 . 2 5 0
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5
std::string WT1000(const std::string& status, const std::string& peso) {
  // Builds a WT1000 line without its CR, with the weight given as text. This lets cases add bytes
  // after it, drop the LF with substr(1), or put in a field that is too short or not a number.
  return kLf + status + "  B 001  BRUTO   " + peso;
}

// The cases show that only the 25 bytes after the LF count, so a trailing "kg" is ignored. Without
// an LF, a 26th byte (the CR) turns the reading to 0.
const CasoDeQuadro kQuadrosWT1000[] = {
    {"os 7 da posição 19", WT1000("0", "001.250") + kCr, ',', 1.25},
    {"vírgula sob ponto", WT1000("0", "001,250") + kCr, '.', 1.25},
    {"1 no começo: instável", WT1000("1", "001.250") + kCr, ',', kPesoInstavel},
    {"outro status: o peso", WT1000("2", "001.250") + kCr, ',', 1.25},
    CompletaEm(29, {"só os 25 depois do LF", WT1000("0", "001.250") + "kg\r\n", ',', 1.25}),
    Incompleta({"sem LF, 25 caracteres", WT1000("0", "001.250").substr(1), ',', 1.25}),
    Incompleta({"sem LF, 26 caracteres", WT1000("0", "001.250").substr(1) + kCr, ',', 0}),
    Incompleta({"24 caracteres", WT1000("0", "01.250"), ',', 0}),
    Incompleta({"sinal abaixo de zero é o código de negativo", WT1000("0", "-01.250"), ',',
                kPesoNegativo}),
    Incompleta({"menos nove quilos não é o código de sem leitura", WT1000("0", "-09.000"), ',',
                kPesoNegativo}),
    Incompleta({"peso que não é número", WT1000("0", "abcdefg"), ',', 0}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

//    0 _ B _ 0 1 _ 0 0 1 . 2 5 0 k g
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6
std::string WT3000(const std::string& status, const std::string& peso) {
  return kLf + status + " B 01 " + peso + "kg";
}

// As with the WT1000, only the 16 bytes after the LF count, so anything after the CR LF is
// ignored.
const CasoDeQuadro kQuadrosWT3000[] = {
    {"os 7 da posição 8", WT3000("0", "001.250") + kCr, ',', 1.25},
    {"vírgula sob ponto", WT3000("0", "001,250") + kCr, '.', 1.25},
    {"1 no começo: instável", WT3000("1", "001.250") + kCr, ',', kPesoInstavel},
    CompletaEm(18, {"só os 16 depois do LF", WT3000("0", "001.250") + "\r\n0000", ',', 1.25}),
    Incompleta({"sem LF, 16 caracteres", WT3000("0", "001.250").substr(1), ',', 1.25}),
    Incompleta({"15 caracteres", WT3000("0", "01.250"), ',', 0}),
    Incompleta({"sinal abaixo de zero é o código de negativo", WT3000("0", "-01.250"), ',',
                kPesoNegativo}),
    Incompleta(
        {"menos um quilo não é o código de instável", WT3000("0", "-01.000"), ',', kPesoNegativo}),
    Incompleta({"peso que não é número", WT3000("0", "abcdefg"), ',', 0}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', 0}),
    {"vazia", "", ',', 0},
};

// The two models differ in table and frame but share the reading.
const InscricaoDePerfil kInscritoWT1000{{.modelo = TTvxBALModelo::balWeightechWT1000,
                                         .quadros = kQuadrosWT1000,
                                         .quadro = QuadroWT1000,
                                         .leitura = LeituraWeightech}};
const InscricaoDePerfil kInscritoWT3000{{.modelo = TTvxBALModelo::balWeightechWT3000_ABS,
                                         .quadros = kQuadrosWT3000,
                                         .quadro = QuadroWT3000,
                                         .leitura = LeituraWeightech}};

}  // namespace
}  // namespace tarvex::simulacao
