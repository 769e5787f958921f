//  Skeleton of a driver: copy to scale/drivers/<family>.cpp and replace Xxx by the model's
//  name. The file opens with the protocol notes: the request, a sample answer with a 1-based
//  ruler, what each field means, and the answers that are no reading (-9).
//
//  Xxx (balXxx). Request: ENQ. The answer:
//    STX S + 0 0 0 0 1 . 2 5 CR      "S+" stable: the 8 characters from 3 -> 1.25
//    1   2 3 4 5 6 7 8 9 0 1 12
//  "S-" negative (-2), "D+" still moving (-1); anything else 0.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

// The request, the purge, the wait and the kind of read are the model's registry row; a driver
// replaces InterpretarRepostaPeso, and LeSerial or SolicitarPeso only for what no row can say.
class TTvxBALXxx : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  // A pure function of the answer, the driver's own fields and the decimal separator: no I/O,
  // no clock. Raise (ErroBalanca) only where the protocol says "an error": LeSerial makes it -9.
  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    const char separador = SeparadorDecimal();
    const std::string campo = NormalizarDecimal(Aparar(Copiar(aResposta, 2, 10)), separador);
    const std::string status = Copiar(campo, 1, 2);
    if (status == "S+") return ConverterDecimal(Copiar(campo, 3, 8), separador).value_or(0);
    if (status == "S-") return kPesoNegativo;
    if (status == "D+") return kPesoInstavel;
    return 0;
  }
};

}  // namespace

// Declared beside the rows in scale/modelos.cpp; every model of the family uses it.
namespace drivers {
std::unique_ptr<TTvxBALClass> CriarXxx(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALXxx>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
