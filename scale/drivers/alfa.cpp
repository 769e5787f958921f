//  Alfa (balAlfa). Request: ENQ. The weight is the 6 characters from position 5, within the
//  first 10, in hundredths when it has no separator; the status is the answer's first letter:
//    E _ _ _ 0 0 1 2 5 0 CR      -> '001250' -> 12.5
//    1 2 3 4 5 6 7 8 9 0 11
//  When the weight is no number: "I" unstable (-1), "N" negative (-2), "S" overload (-10),
//  anything else 0. A signed weight below zero is negative.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALAlfa : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const std::string texto = Copiar(Copiar(aResposta, 1, 10), 5, 6);
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), 100, separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(aResposta, kLetrasINS, 0);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarAlfa(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALAlfa>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
