//  AFTS (balAFTS). Request: ENQ. The weight comes reversed, last digit first, in the 7
//  characters from position 2:
//    = 0 5 2 . 1 0 0 CR          -> '052.100' reversed -> '001.250' -> 1.25
//    1 2 3 4 5 6 7 8 9
//  "I" unstable (-1), "N" negative (-2), "S" overload (-10), read on the reversed text, a
//  signed weight below zero negative; anything else 0.
#include <algorithm>
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALAFTS : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    std::string texto = Aparar(Copiar(aResposta, 2, 7));
    std::reverse(texto.begin(), texto.end());
    const char separador = SeparadorDecimal();
    if (auto peso = ConverterDecimal(NormalizarDecimal(texto, separador), separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, 0);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarAFTS(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALAFTS>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
