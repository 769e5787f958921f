//  Toledo 2180 (balToledo2180) and Ti420 (balToledoTi420): one protocol, two rows. Request: ENQ.
//  The scale answers five lines, each ended by CR; the weight is the 6 characters after the
//  grave accent (0x60):
//    ` 0 1 . 2 5 0 CR
//    1 2 3 4 5 6 7 8
//  Their rows read the five lines and keep the weight once lines 3, 4 and 5 agree, else the
//  weight is still moving (-1); lines 1 and 2 may differ. There is no integer form: '001250'
//  reads as 1250. No accent, or no number after it, reads 0; a signed field below zero is the
//  negative-weight code.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALToledoLinhasComCrase : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int crase = Posicao("`", aResposta);
    if (crase == 0) return 0;
    const char separador = SeparadorDecimal();
    const std::string texto = NormalizarDecimal(Copiar(aResposta, crase + 1, 6), separador);
    return PesoDeCampoComSinal(ConverterDecimal(texto, separador).value_or(0));
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarToledoLinhasComCrase(TTvxBAL* dono,
                                                        const RegistroModelo& registro) {
  return std::make_unique<TTvxBALToledoLinhasComCrase>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
