//  Micheletti (balMicheletti). Request: ENQ. The weight is the 7 characters from position 4,
//  within the first 10:
//    P B : _ 1 2 . 5 0 0 CR      -> '12.500' -> 12.5
//    1 2 3 4 5 6 7 8 9 0 11
//  No status: anything that is no number is 0; a signed weight below zero is negative (-2).
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALMicheletti : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const std::string texto = Aparar(Copiar(Copiar(aResposta, 1, 10), 4, 7));
    const char separador = SeparadorDecimal();
    return PesoDeCampoComSinal(
        ConverterDecimal(NormalizarDecimal(texto, separador), separador).value_or(0));
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarMicheletti(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMicheletti>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
