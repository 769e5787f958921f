//  The frames of the Siciliano (balSiciliano): IP09, with the sign and the weight, the status
//  letters I and S in place of the weight.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

//  IP09: 15 characters, the sign at 5, the weight at 6 to 11.
//    STX A B C _ 0 1 . 2 5 0 X Y Z ETX
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 15
std::string IP09(char sinal, const std::string& peso) {
  // 1 + 3 + 1 + 6 + 3 + 1 = 15 characters. `peso` must be exactly six characters to keep ETX at
  // the 15th. The table shows ETX at the 13th or 16th giving no reading.
  return kStx + "ABC" + sinal + peso + "XYZ" + kEtx;
}

//  IP10: the sign at 4, the gross at 5 to 10, the tare at 16 to 21.
//    STX A B _ 1 0 , 0 0 0 _ _ _ _ _ 0 2 , 0 0 0 ETX
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
std::string IP10(char sinal, const std::string& bruto, const std::string& tara) {
  // 1 + 2 + 1 + 6 + 5 + 6 + 1 = 22 characters, and the table builds it only for its own rows. The
  // table reads gross minus tare: "10,000" and "02,000" give 8. It gives the gross when the net is
  // zero, and the negative code when the tare exceeds the gross.
  return kStx + "AB" + sinal + bruto + "     " + tara + kEtx;
}

// The generator emits only IP09, with the state carried in the sign or in six letters that fill
// the weight field.
std::optional<std::string> QuadroSiciliano(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      // Six letters, so ETX stays at the 15th.
      return IP09(' ', "IIIIII");
    case SituacaoBalanca::Negativo:
      // The '-' sign alone marks the state: the table reads "-" with "01.250" as the negative
      // code.
      return IP09('-', Decimal(peso, 6));
    case SituacaoBalanca::Sobrecarga:
      return IP09(' ', "SSSSSS");
    case SituacaoBalanca::Estavel:
      break;
  }
  // A blank sign with the six-character weight.
  return IP09(' ', Decimal(peso, 6));
}

double LeituraSiciliano(SituacaoBalanca situacao, double peso) {
  // Non-stable frames use the shared expectation for their state.
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  // The expected value is parsed from the same six-character text the frame carries, as the
  // table's "01.250" reads 1.25.
  return ValorDe(Decimal(peso, 6));
}

// CompletaEm(4) points at the first ETX, at the 4th byte, so the answer counts as whole there.
// That is short of an IP09, and it reads 0 even though a second ETX sits at the 15th.
const CasoDeQuadro kQuadros[] = {
    {"IP09", IP09(' ', "01.250"), ',', 1.25},
    {"IP09 vírgula sob ponto", IP09(' ', "01,250"), '.', 1.25},
    {"IP09 inteiro: quilos", IP09(' ', "001250"), ',', 1250},
    {"IP09 - negativo", IP09('-', "01.250"), ',', kPesoNegativo},
    {"IP09 I instável", IP09(' ', "IIIIII"), ',', kPesoInstavel},
    {"IP09 S sobrecarga", IP09(' ', "SSSSSS"), ',', kSobrecarga},
    {"IP09 outra letra", IP09(' ', "XXXXXX"), ',', 0},
    {"IP09 sinal no peso abaixo de zero", IP09(' ', "-1.250"), ',', kPesoNegativo},
    {"IP09 com o STX depois do começo", "x" + IP09(' ', "01.250"), ',', 1.25},
    Incompleta({"IP09 sem STX: ETX na 14ª", "ABC 01.250XYZ" + kEtx, ',', 0}),
    CompletaEm(4, {"ETX na 15ª com outra antes: IP09 curto",
                   kStx + "AB" + kEtx + "C 01.250XY" + kEtx, ',', 0}),
    {"ETX na 13ª: IP10 sem tara, sem leitura", kStx + "ABC 01.250X" + kEtx, ',', kSemLeitura},
    {"ETX na 16ª: IP10 sem tara, sem leitura", kStx + "ABC 01.250XYZW" + kEtx, ',', kSemLeitura},
    {"IP10 bruto menos tara", IP10(' ', "10,000", "02,000"), ',', 8},
    {"IP10 sob ponto", IP10(' ', "10.000", "02.000"), '.', 8},
    {"IP10 vírgula sob ponto: sem leitura", IP10(' ', "10,000", "02,000"), '.', kSemLeitura},
    {"IP10 líquido com decimais", IP10(' ', "01,250", "00,100"), ',', 1.15},
    {"IP10 líquido zero: o bruto", IP10(' ', "05,000", "05,000"), ',', 5},
    {"IP10 tara acima do bruto: negativo", IP10(' ', "02,000", "10,000"), ',', kPesoNegativo},
    {"IP10 - negativo", IP10('-', "10,000", "02,000"), ',', kPesoNegativo},
    {"IP10 bruto que não é número", IP10(' ', "1O,000", "02,000"), ',', kSemLeitura},
    Incompleta({"IP10 sem ETX: até o fim", IP10(' ', "10,000", "02,000").substr(0, 21), ',', 8}),
    Incompleta({"IP10 só o STX: nada", kStx, ',', 0}),
    Incompleta({"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura}),
    {"vazia", "", ',', 0},
};

// Registration with the IP09 generator and its matching reading.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balSiciliano,
                                   .quadros = kQuadros,
                                   .quadro = QuadroSiciliano,
                                   .leitura = LeituraSiciliano}};

}  // namespace
}  // namespace tarvex::simulacao
