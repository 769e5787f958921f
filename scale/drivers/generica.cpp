//  The generic scale (balNenhum, balGenerica): the driver base itself, reading the weight at the
//  configured positions (PosIni, PosFim); its row repeats the request while it is unstable.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex::drivers {

std::unique_ptr<TTvxBALClass> CriarGenerica(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALClass>(dono, registro);
}

}  // namespace tarvex::drivers
