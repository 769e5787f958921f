//  The frames of the Toledo 2090 (balToledo2090): a header line, then the weight line; no
//  unstable state.

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

// The 2090 has no unstable state, so that case yields no frame. 'x' is the stable status, 'r'
// negative and 's' overload. The table reads the matching capitals the same way, and any other
// letter as a plain weight.
std::optional<std::string> QuadroToledo2090(SituacaoBalanca situacao, double peso) {
  char status = 'x';
  if (situacao == SituacaoBalanca::Instavel) return std::nullopt;
  if (situacao == SituacaoBalanca::Negativo) status = 'r';
  if (situacao == SituacaoBalanca::Sobrecarga) status = 's';
  // The second line is 1 + 1 + 1 + 1 + 7 + 5 = 16 characters, the length read in thousandths. The
  // table's "0012500" in that form reads 12.5.
  return "TOLEDO 2090\r\n" + kStx + "1" + status + " " + Inteiro(peso, 1000, 7) + " 0000\r\n";
}

//  The second line, 16 characters in thousandths or 17 in hundredths.
//    STX 1 x _ 0 0 1 2 5 0 0 _ 0 0 0 0
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6
std::string Resposta2090(const std::string& linha) {
  // Only the second line is read, so the header text does not matter. The table shows a weight on
  // the first line giving no reading.
  return "TOLEDO\r\n" + linha + "\r\n";
}

// With the defaults the line has 16 characters. Lengthening `fim` to " 00000" makes 17, read in
// hundredths as 125. " 000" or " 000000" give 15 or 18, which mean no reading.
std::string Linha2090(char status, const std::string& peso = "0012500",
                      const std::string& fim = " 0000") {
  return kStx + "1" + status + " " + peso + fim;
}

// An answer from Resposta2090 is 8 + 16 + 2 = 26 bytes. CompletaEm(26) therefore marks it whole
// before the trailing "lixo" line.
const CasoDeQuadro kQuadros[] = {
    {"x: o peso em milésimos", Resposta2090(Linha2090('x')), ',', 12.5},
    {"X maiúsculo", Resposta2090(Linha2090('X')), ',', 12.5},
    {"outra letra: o peso", Resposta2090(Linha2090('a')), ',', 12.5},
    {"r: negativo", Resposta2090(Linha2090('r')), ',', kPesoNegativo},
    {"R maiúsculo", Resposta2090(Linha2090('R')), ',', kPesoNegativo},
    {"s: sobrecarga", Resposta2090(Linha2090('s')), ',', kSobrecarga},
    {"S maiúsculo", Resposta2090(Linha2090('S')), ',', kSobrecarga},
    {"17 caracteres: centésimos", Resposta2090(Linha2090('x', "0012500", " 00000")), ',', 125},
    {"15 caracteres", Resposta2090(Linha2090('x', "0012500", " 000")), ',', kSemLeitura},
    {"18 caracteres", Resposta2090(Linha2090('x', "0012500", " 000000")), ',', kSemLeitura},
    {"peso com ponto", Resposta2090(Linha2090('x', "001.250")), ',', 1.25},
    {"peso com vírgula sob ponto", Resposta2090(Linha2090('x', "001,250")), '.', 1.25},
    {"peso que não é número", Resposta2090(Linha2090('x', "00A2500")), ',', kSemLeitura},
    {"sobrecarga com peso ruim", Resposta2090(Linha2090('s', "00A2500")), ',', kSemLeitura},
    {"STX em segundo", Resposta2090("1" + kStx + "x 0012500 0000"), ',', 12.5},
    {"sem STX no começo", Resposta2090("11x 0012500 0000"), ',', kSemLeitura},
    {"linhas por LF", "TOLEDO\n" + Linha2090('x') + "\n", ',', 12.5},
    Incompleta({"linhas por CR, sem quebra no fim", "TOLEDO\r" + Linha2090('x'), ',', 12.5}),
    Incompleta({"primeira linha vazia", "\r\n" + Linha2090('x'), ',', 12.5}),
    CompletaEm(26,
               {"terceira linha ignorada", Resposta2090(Linha2090('x')) + "lixo\r\n", ',', 12.5}),
    {"peso na primeira linha não conta", Linha2090('x') + "\r\nTOLEDO\r\n", ',', kSemLeitura},
    {"vazia", "", ',', kSemLeitura},
};

// No `.leitura` is given here, unlike the other models in this document.
const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balToledo2090,
                                   .quadros = kQuadros,
                                   .quadro = QuadroToledo2090,
                                   .pedaco = 8}};

}  // namespace
}  // namespace tarvex::simulacao
