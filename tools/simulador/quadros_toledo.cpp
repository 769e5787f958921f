//  The frames of the self-checkout Toledo (balToledo), as its driver draws them: P03 at start,
//  "protocolo" switches to B, C, A, Eth or a two-decimals form.
#include <array>
#include <cmath>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroToledoP03(SituacaoBalanca situacao, double peso);

// A 6-character weight field of balToledo: the weight, or a status letter repeated.
std::string CampoToledo(SituacaoBalanca situacao, double peso, double divisor) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "IIIIII";
    case SituacaoBalanca::Negativo:
      return "NNNNNN";
    case SituacaoBalanca::Sobrecarga:
      return "SSSSSS";
    case SituacaoBalanca::Estavel:
      break;
  }
  return Inteiro(peso, divisor, 6);
}

// The status tokens of the frames whose field has room for them (B and C).
std::string TokenToledo(SituacaoBalanca situacao) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return "+III,III";
    case SituacaoBalanca::Negativo:
      return "-III,III";
    case SituacaoBalanca::Sobrecarga:
      return "+SSS,SSS";
    case SituacaoBalanca::Estavel:
      break;
  }
  return {};
}

// A: STX, status, weight, the decimals byte (9th), twelve more bytes, CR at 22.
std::string QuadroA(SituacaoBalanca situacao, double peso, bool duasCasas) {
  return kStx + "0" + CampoToledo(situacao, peso, duasCasas ? 100 : 1000) +
         (duasCasas ? "8" : "0") + std::string(12, '0') + kCr;
}

std::optional<std::string> QuadroToledoB(SituacaoBalanca situacao, double peso) {
  std::string campo = TokenToledo(situacao);
  return kStx + (campo.empty() ? Inteiro(peso, 1000, 6) : campo) + kEtx;
}

std::optional<std::string> QuadroToledoC(SituacaoBalanca situacao, double peso) {
  std::string campo = TokenToledo(situacao);
  return kStx + (campo.empty() ? Formatar("%7.3f", peso) : campo) + " kg" + kCr;
}

std::optional<std::string> QuadroToledoA(SituacaoBalanca situacao, double peso) {
  return QuadroA(situacao, peso, false);
}

std::optional<std::string> QuadroToledoA2Casas(SituacaoBalanca situacao, double peso) {
  return QuadroA(situacao, peso, true);
}

// P03 is the indicators' continuous output; its status A says two decimals.
std::optional<std::string> QuadroToledoP032Casas(SituacaoBalanca situacao, double peso) {
  return QuadroContinuoSimulado(situacao, peso, 2);
}

// Eth: STX, "02", three bytes, the weight at 7, filler up to the ETX 60 bytes after the STX.
std::optional<std::string> QuadroToledoEth(SituacaoBalanca situacao, double peso) {
  return kStx + "02" + "000" + CampoToledo(situacao, peso, 1000) + std::string(48, '0') + kEtx;
}

double LeituraEmCentesimos(SituacaoBalanca situacao, double peso) {
  return LeituraEsperada(situacao, static_cast<double>(std::llround(peso * 100)) / 100);
}

constexpr std::array<VarianteQuadro, 7> kVariantesToledo = {{
    {"P03", QuadroToledoP03},
    {"B", QuadroToledoB},
    {"C", QuadroToledoC},
    {"A", QuadroToledoA},
    {"Eth", QuadroToledoEth},
    {"P03-2casas", QuadroToledoP032Casas, LeituraEmCentesimos},
    {"A-2casas", QuadroToledoA2Casas, LeituraEmCentesimos},
}};

std::optional<std::string> QuadroToledoP03(SituacaoBalanca situacao, double peso) {
  return QuadroContinuoSimulado(situacao, peso, 3);
}

//  A: CR 21 after the STX, weight at 3 to 8, the decimals flag in the 9th byte.
//    STX 0 0 0 1 2 5 0 f 0 0 0 0 0 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
std::string A(const std::string& campo, char flag = '0') {
  return kStx + "0" + campo + flag + std::string(12, '0') + kCr;
}

//  P03: CR 16 after the STX, the decimals flag in the 2nd byte, weight at 5 to 10. With status
//  bytes that have bit 5 set and twelve digits it is the indicators' continuous output, read by
//  its status bytes: '0' in status A puts the point two places right of the digits (hundreds).
//    STX f 0 0 0 0 1 2 5 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 17
std::string P03(const std::string& campo, char flag = '0') {
  return kStx + flag + "00" + campo + "000000" + kCr;
}

//  Eth: "02" after the STX, weight at s+6, ETX at s+60.
std::string Eth(const std::string& campo, int distanciaETX = 60) {
  return kStx + "02" + "abc" + campo +
         std::string(static_cast<std::size_t>(distanciaETX) - 12, '0') + kEtx;
}

std::string B(const std::string& campo) {
  return kStx + campo + kEtx;
}

std::string C(const std::string& campo) {
  return kStx + campo + kCr;
}

const CasoDeQuadro kProprios[] = {
    {"vazia", "", ',', 0},
    Incompleta({"lixo sem STX nem CR", "#@!?*&%$", ',', 0}),
    CompletaEm(13, {"lixo com CR", "#@!?*&%$#@!?\r\n", ',', 0}),
    // B
    {"B inteiro em milésimos", B("001250"), ',', 1.25},
    {"B com ponto sob vírgula", B("1.250"), ',', 1.25},
    {"B com vírgula sob ponto", B("1,250"), '.', 1.25},
    {"B +III,III instável", B("+III,III"), ',', kPesoInstavel},
    {"B -III,III negativo", B("-III,III"), ',', kPesoNegativo},
    {"B +SSS,SSS sobrecarga", B("+SSS,SSS"), ',', kSobrecarga},
    {"B IIIII", B("IIIII"), ',', kPesoInstavel},
    {"B NNNNN", B("NNNNN"), ',', kPesoNegativo},
    {"B SSSSS", B("SSSSS"), ',', kSobrecarga},
    {"B CCCCC", B("CCCCC"), ',', kPesoLetraC},
    {"B EEEEE", B("EEEEE"), ',', kPesoLetraE},
    {"B outra letra", B("XXXXX"), ',', 0},
    {"B sinal some: -001.500", B("-001.500"), ',', 1.5},
    {"B campo vazio", B(""), ',', 0},
    {"B campo de brancos", B("   "), ',', 0},
    {"B lê da última STX", kStx + "99" + B("002500"), ',', 2.5},
    {"B dois separadores falha e cai na letra", B("1.2.5"), ',', 0},
    // C
    {"C com brancos e ponto", C("  1.250"), ',', 1.25},
    {"C kg removido", C("  1.250 kg"), '.', 1.25},
    Incompleta({"C sem CR lê até o fim", kStx + "  2.500", ',', 2.5}),
    CompletaEm(11, {"C sem STX", "  1.250 kg\r\n", ',', 1.25}),
    {"C +III,III", C("+III,III"), ',', kPesoInstavel},
    {"C +SSS,SSS", C("+SSS,SSS kg"), ',', kSobrecarga},
    {"C inteiro", C("1250"), ',', 1.25},
    // P03
    {"P03 de status 000: centenas", P03("001250"), ',', 125000},
    {"P03 de status 000 sob ponto", P03("001250"), '.', 125000},
    {"P03 de status 800: centenas, incremento 5", P03("001250", '8'), ',', 125000},
    {"P03 IIIIII", P03("IIIIII"), ',', kPesoInstavel},
    {"P03 NNNNNN", P03("NNNNNN"), ',', kPesoNegativo},
    {"P03 SSSSSS", P03("SSSSSS"), ',', kSobrecarga},
    {"P03 com lixo antes da STX", "xy" + P03("001250"), ',', 125000},
    {"P03 sem STX, CR na 16ª", "abcd001250zzzzz\r", ',', 1.25},
    // CR at 17 exactly; one short of it or one past it, the characters are one C field.
    {"P03 de status abc: negativo", kStx + "abc001250000000" + kCr, ',', kPesoNegativo},
    {"P03 de status sem o bit 5 não é o contínuo",
     kStx +
         "\x10\x10\x10"
         "001250000000" +
         kCr,
     ',', 1.25},
    {"P03 curto demais vira C", kStx + "abc00125000000" + kCr, ',', 0},
    {"P03 longo demais vira C", kStx + "abc0012500000000" + kCr, ',', 0},
    // A
    {"A", A("001250"), ',', 1.25},
    {"A com aviso de duas casas", A("001250", '8'), ',', 12.5},
    {"A com o bit 3 em outro byte", A("001250", 'H'), ',', 12.5},
    {"A sem o bit 3", A("001250", '7'), ',', 1.25},
    {"A com ponto", A("01.250"), ',', 1.25},
    {"A IIIIII", A("IIIIII"), ',', kPesoInstavel},
    {"A CR na 21ª não é A", kStx + "0001250" + std::string(12, '0') + kCr, ',', 0},
    // Eth
    {"Eth", Eth("001250"), ',', 1.25},
    {"Eth SSSSSS", Eth("SSSSSS"), ',', kSobrecarga},
    {"Eth com ETX antes da 60ª é B", Eth("001250", 59), ',', 0},
};

const std::vector<CasoDeQuadro> kQuadros = Juntar(kProprios, CasosContinuoToledo());

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balToledo,
                                   .quadros = kQuadros,
                                   .quadro = QuadroToledoP03,
                                   .variantes = kVariantesToledo}};

}  // namespace
}  // namespace tarvex::simulacao
