//  Digitron (balDigitron) and Digitron UL (balDigitron_UL). Request: ENQ. The weight is in
//  hundredths when it has no separator.
//
//  Digitron: the first 10 characters, without a leading STX and cut at the first ETX:
//    STX 0 0 1 2 5 0 ETX                -> '001250' -> 12.5
//    1   2 3 4 5 6 7 8
//  Digitron UL: the first 8 characters, without the leading status letters D, E, F and "@"
//  (each dropped once, in this order):
//    D 0 0 0 1 2 5 0 CR                 -> '0001250' -> 12.5
//    1 2 3 4 5 6 7 8 9
//  Both: "I" unstable (-1), "N" negative (-2), "S" overload (-10), a signed weight below zero
//  negative; an empty answer, an empty field or anything else is no reading (-9).
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

double PesoEmCentesimos(const std::string& texto, char separador) {
  if (texto.empty()) return kSemLeitura;
  if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), 100, separador))
    return PesoDeCampoComSinal(*peso);
  return PesoDaLetra(texto, kLetrasINS, kSemLeitura);
}

std::string SemPrefixo(std::string texto, char prefixo) {
  if (!texto.empty() && texto.front() == prefixo) texto.erase(0, 1);
  return texto;
}

class TTvxBALDigitron : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return kSemLeitura;
    std::string texto = SemPrefixo(Copiar(aResposta, 1, 10), STX);
    if (const auto etx = texto.find(ETX); etx != std::string::npos) texto.resize(etx);
    return PesoEmCentesimos(texto, SeparadorDecimal());
  }
};

class TTvxBALDigitron_UL : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return kSemLeitura;
    std::string texto = Copiar(aResposta, 1, 8);
    for (char prefixo : {'D', 'E', 'F', '@'}) texto = SemPrefixo(texto, prefixo);
    return PesoEmCentesimos(texto, SeparadorDecimal());
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarDigitron(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALDigitron>(dono, registro);
}
std::unique_ptr<TTvxBALClass> CriarDigitronUL(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALDigitron_UL>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
