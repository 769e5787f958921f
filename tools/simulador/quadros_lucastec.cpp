//  The frames of the LucasTec (balLucasTec): four lines of net, tare and gross weight; while
//  the scale moves they do not agree; a tare above the gross is a negative weight; no overload.
//  The table holds single lines, as the driver reads them.

#include <algorithm>

#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::string Valor(double kg) {
  std::string texto = Formatar("%.3f", kg);
  std::replace(texto.begin(), texto.end(), '.', ',');
  return texto;
}

//    STX P _ 1 , 2 5 0 _ k g _ L _ 0 , 1 0 0 _ k g _ T _ 1 , 3 5 0 _ k g _ B _
std::string Linha(double liquido, double tara, double bruto) {
  return kStx + "P " + Valor(liquido) + " kg L " + Valor(tara) + " kg T " + Valor(bruto) + " kg B ";
}

std::optional<std::string> QuadroLucasTec(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Sobrecarga) return std::nullopt;
  std::string linhas;
  for (int linha = 0; linha < 4; ++linha) {
    if (situacao == SituacaoBalanca::Instavel)
      linhas += Linha(peso + 0.01 * linha, 0, peso + 0.01 * linha);
    else if (situacao == SituacaoBalanca::Negativo)
      linhas += Linha(0, peso + 1, peso);
    else
      linhas += Linha(peso, 0, peso);
    linhas += kCr;
  }
  return linhas;
}

double LeituraLucasTec(SituacaoBalanca situacao, double peso) {
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Formatar("%.3f", peso));
}

const CasoDeQuadro kQuadros[] = {
    {"o líquido acima de zero", Linha(1.25, 0.1, 1.35), ',', 1.25},
    {"vírgula sob ponto", Linha(1.25, 0.1, 1.35), '.', 1.25},
    {"líquido zero: o bruto", Linha(0, 0, 1.35), ',', 1.35},
    {"tara acima do bruto: negativo", Linha(1.25, 2, 1.35), ',', kPesoNegativo},
    {"sem kg B: zero", kStx + "P 1,250 kg L 0,100 kg T 1,350 kg", ',', 0},
    {"KG B em maiúsculas não é kg B", kStx + "P 1,250 KG L 0,100 KG T 1,350 KG B ", ',', 0},
    {"rótulos em qualquer caso", kStx + "P 1,250 KG l 0,100 kg t 1,350 kg B ", ',', 1.25},
    {"sem STX", "P 1,250 kg L 0,100 kg T 1,350 kg B ", ',', 1.25},
    {"sem separador: milésimos", kStx + "P 1250 kg L 0 kg T 1350 kg B ", ',', 1.25},
    {"líquido abaixo de zero: o bruto", Linha(-1.25, 0, 1.35), ',', 1.35},
    {"menos um quilo de líquido não é o código de instável", Linha(-1, 0, 1.35), ',', 1.35},
    {"bruto abaixo de zero: negativo", Linha(0, 0, -1), ',', kPesoNegativo},
    {"líquido que não é número: o bruto", kStx + "P abc kg L 0,100 kg T 1,350 kg B ", ',', 1.35},
    {"lixo", "#@!?*&%$#@!?", ',', 0},
    {"vazia", "", ',', 0},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balLucasTec,
                                   .quadros = kQuadros,
                                   .quadro = QuadroLucasTec,
                                   .leitura = LeituraLucasTec,
                                   .pedaco = 9}};

}  // namespace
}  // namespace tarvex::simulacao
