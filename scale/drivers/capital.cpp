//  Capital (balCapital). Request: ENQ. The weight follows the last "E", up to the character
//  before the CR (to the end without a CR):
//    E _ _ 1 . 2 5 0 K CR        -> '1.250' -> 1.25
//    1 2 3 4 5 6 7 8 9 10
//  No status: anything that is no number is 0; a signed weight below zero is negative (-2).
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALCapital : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int a = UltimaPosicao("E", aResposta);
    const int b = Posicao("\r", aResposta, a + 1);
    const int quantidade = b > 0 ? b - a - 2 : static_cast<int>(aResposta.size()) - a;
    const std::string texto = Aparar(Copiar(aResposta, a + 1, quantidade));
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    return PesoDeCampoComSinal(
        ConverterDecimal(NormalizarDecimal(texto, separador), separador).value_or(0));
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarCapital(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALCapital>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
