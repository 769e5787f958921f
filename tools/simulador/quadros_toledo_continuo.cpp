//  The rows of the Toledo indicators' continuous output, shared by the three models that read
//  it (Toledo, Toledo 2090N, Toledo 9091 8530 8540): each status bit, each decimal point, the
//  checksum and the 8-bit form of a 7E1 line.
//    STX A B C w w w w w w t t t t t t CR [k]
//    1   2 3 4 5 . . . . 10 11 . . .16 17 18
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

constexpr double kQuilosPorLibraTeste = 0.45359237;

// Three decimals, increment 1, kg: the common setting of a checkout indicator.
constexpr char kA3 = StatusAContinuo(5), kKg = StatusBContinuo(kContinuoKg);

std::string Continuo(char a, char b, const std::string& peso, const std::string& tara = "000000",
                     bool checksum = false) {
  return QuadroContinuoToledo(a, b, peso, tara, checksum);
}

std::string ComB(char bits, const std::string& tara = "000000") {
  return Continuo(kA3, StatusBContinuo(bits), "001250", tara);
}

// Whole at the CR of its first whole frame, `antes` bytes after the answer's start.
CasoDeQuadro Inteiro17(CasoDeQuadro caso, int antes = 0) {
  return CompletaEm(17 + antes, std::move(caso));
}

std::string ChecksumErrado() {
  std::string quadro = Continuo(kA3, kKg, "001250", "000000", true);
  quadro.back() = static_cast<char>((quadro.back() + 1) & 0x7F);
  return quadro;
}

std::string ParidadeErrada() {
  std::string quadro = ComParidadePar(Continuo(kA3, kKg, "001250", "000000", true));
  quadro[6] = static_cast<char>(quadro[6] ^ 0x80);
  return quadro;
}

}  // namespace

std::vector<CasoDeQuadro> CasosContinuoToledo() {
  const std::string quadro = Continuo(kA3, kKg, "001250");
  return {
      Inteiro17({"contínuo: três casas, sem checksum", quadro, ',', 1.25}),
      Inteiro17(
          {"contínuo: com checksum", Continuo(kA3, kKg, "001250", "000000", true), ',', 1.25}),
      Inteiro17({"contínuo: sob ponto decimal", quadro, '.', 1.25}),
      // The decimal point of status A: hundreds, tens, units, then one to five decimals.
      Inteiro17(
          {"contínuo: ponto 0, centenas", Continuo(StatusAContinuo(0), kKg, "000125"), ',', 12500}),
      Inteiro17(
          {"contínuo: ponto 1, dezenas", Continuo(StatusAContinuo(1), kKg, "001250"), ',', 12500}),
      Inteiro17(
          {"contínuo: ponto 2, unidades", Continuo(StatusAContinuo(2), kKg, "001250"), ',', 1250}),
      Inteiro17(
          {"contínuo: ponto 3, uma casa", Continuo(StatusAContinuo(3), kKg, "001250"), ',', 125}),
      Inteiro17({"contínuo: ponto 4, duas casas", Continuo(StatusAContinuo(4), kKg, "001250"), ',',
                 12.5}),
      Inteiro17({"contínuo: ponto 6, quatro casas", Continuo(StatusAContinuo(6), kKg, "001250"),
                 ',', 0.125}),
      Inteiro17({"contínuo: ponto 7, cinco casas", Continuo(StatusAContinuo(7), kKg, "001250"), ',',
                 0.0125}),
      Inteiro17(
          {"contínuo: incremento 2", Continuo(StatusAContinuo(5, 2), kKg, "001250"), ',', 1.25}),
      Inteiro17(
          {"contínuo: incremento 5", Continuo(StatusAContinuo(5, 5), kKg, "001250"), ',', 1.25}),
      // The status bits of B.
      Inteiro17(
          {"contínuo: líquido com tara", ComB(kContinuoKg | kContinuoNet, "000500"), ',', 1.25}),
      Inteiro17(
          {"contínuo: em movimento", ComB(kContinuoKg | kContinuoMovimento), ',', kPesoInstavel}),
      Inteiro17(
          {"contínuo: fora da faixa", ComB(kContinuoKg | kContinuoForaDaFaixa), ',', kSobrecarga}),
      Inteiro17({"contínuo: negativo", ComB(kContinuoKg | kContinuoNegativo), ',', kPesoNegativo}),
      Inteiro17({"contínuo: líquido negativo",
                 ComB(kContinuoKg | kContinuoNet | kContinuoNegativo, "000500"), ',',
                 kPesoNegativo}),
      Inteiro17({"contínuo: fora da faixa e em movimento",
                 ComB(kContinuoKg | kContinuoForaDaFaixa | kContinuoMovimento), ',', kSobrecarga}),
      Inteiro17({"contínuo: negativo em movimento",
                 ComB(kContinuoKg | kContinuoNegativo | kContinuoMovimento), ',', kPesoInstavel}),
      Inteiro17({"contínuo: libras, convertidas", ComB(0), ',', 1.25 * kQuilosPorLibraTeste}),
      Inteiro17({"contínuo: libras com duas casas",
                 Continuo(StatusAContinuo(4), StatusBContinuo(0), "000250"), ',',
                 2.5 * kQuilosPorLibraTeste}),
      Inteiro17({"contínuo: pedido de impressão em C não muda o peso",
                 QuadroContinuoToledo(kA3, kKg, "001250", "000000", false, '('), ',', 1.25}),
      // Where the frame stands in the answer.
      Inteiro17({"contínuo: depois de lixo", "#@!" + quadro, ',', 1.25}, 3),
      Inteiro17({"contínuo: dois quadros, vale o último", quadro + Continuo(kA3, kKg, "002500"),
                 ',', 2.5}),
      Inteiro17(
          {"contínuo: inteiro e o seguinte cortado", quadro + quadro.substr(0, 9), ',', 1.25}),
      Inteiro17({"contínuo: seguido da STX do próximo", quadro + STX, ',', 1.25}),
      Inteiro17({"contínuo: checksum errado e depois um bom",
                 ChecksumErrado() + Continuo(kA3, kKg, "002500", "000000", true), ',', 2.5}),
      // Never a weight.
      Inteiro17({"contínuo: checksum errado", ChecksumErrado(), ',', kSemLeitura}),
      Incompleta({"contínuo: cortado no peso", quadro.substr(0, 8), ',', kSemLeitura}),
      Incompleta({"contínuo: cortado antes do CR", quadro.substr(0, 16), ',', kSemLeitura}),
      Incompleta(
          {"contínuo: cortado e depois lixo sem STX", quadro.substr(0, 10), ',', kSemLeitura}),
      // A 7E1 line read as 8 bits.
      Inteiro17({"contínuo: 8 bits com paridade par",
                 ComParidadePar(Continuo(kA3, kKg, "001250", "000000", true)), ',', 1.25}),
      Inteiro17({"contínuo: 8 bits em movimento",
                 ComParidadePar(ComB(kContinuoKg | kContinuoMovimento)), ',', kPesoInstavel}),
      Inteiro17({"contínuo: 8 bits com paridade errada", ParidadeErrada(), ',', kSemLeitura}),
  };
}

}  // namespace tarvex::simulacao
