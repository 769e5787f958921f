//  The frames of the Marel CG62XL (balMarelCG62XL): a header, then a 9-character field with the
//  weight or a status letter.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

//    STX 0 1 _ 0 0 0 1 _ B R U T O _ _ _ _ _ 1 . 2 5 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 24
std::string Marel(const std::string& campo) {
  // The header is fixed: STX, 01 0001 BRUTO, then the nine-character field and CR. Counting STX as
  // 1, the field starts at 15; without STX the driver reads from 14, as the table's headerless
  // case shows.
  return kStx + "01 0001 BRUTO" + campo + kCr;
}

std::optional<std::string> QuadroMarel(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return Marel("        I");
    case SituacaoBalanca::Negativo:
      return Marel("        N");
    case SituacaoBalanca::Sobrecarga:
      return Marel("        S");
    case SituacaoBalanca::Estavel:
      break;
  }
  // %9.3f right-aligns the stable weight with blanks, e.g. 1.25 becomes four blanks then 1.250.
  return Marel(Formatar("%9.3f", peso));
}

// The last STX decides when two frames arrive. A field without separator is taken whole without
// dividing, so 1250 reads 1250, unlike the Filizola field. An unknown letter, an empty field or
// garbage gives kSemLeitura rather than 0, and a minus sign gives the negative code.
const CasoDeQuadro kQuadros[] = {
    {"decimal", Marel("    1.250"), ',', 1.25},
    {"vírgula sob ponto", Marel("    1,250"), '.', 1.25},
    {"sem separador: inteiro, sem dividir", Marel("     1250"), ',', 1250},
    CompletaEm(24, {"a última STX decide", Marel("        I") + Marel("    1.250"), ',', 1.25}),
    {"sem STX: da posição 14", "01 0001 BRUTO    1.250\r", ',', 1.25},
    {"I instável", Marel("        I"), ',', kPesoInstavel},
    {"N negativo", Marel("        N"), ',', kPesoNegativo},
    {"S sobrecarga", Marel("        S"), ',', kSobrecarga},
    {"outra letra: sem leitura", Marel("        X"), ',', kSemLeitura},
    {"campo vazio: sem leitura", Marel(""), ',', kSemLeitura},
    {"sinal abaixo de zero é o código de negativo", Marel("   -1.250"), ',', kPesoNegativo},
    {"menos um inteiro não é o código de instável", Marel("       -1"), ',', kPesoNegativo},
    {"menos nove não é o código de sem leitura", Marel("       -9"), ',', kPesoNegativo},
    CompletaEm(13, {"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura}),
    {"vazia", "", ',', kSemLeitura},
};

// The reading is a lambda, so no named function is needed for it.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balMarelCG62XL,
                                   .quadros = kQuadros,
                                   .quadro = QuadroMarel,
                                   .leitura = [](SituacaoBalanca situacao, double peso) {
                                     // Non-stable statuses take LeituraEsperada.
                                     if (situacao != SituacaoBalanca::Estavel)
                                       return LeituraEsperada(situacao, peso);
                                     // Stable statuses take ValorDe of the same %9.3f text the
                                     // frame builder writes, so expectation and frame round alike.
                                     return ValorDe(Formatar("%9.3f", peso));
                                   }}};

}  // namespace
}  // namespace tarvex::simulacao
