//  Marte (balMarte). The request is twofold: the usual ENQ, then, after a second purge, "D05",
//  which the scale answers. The answer is read as the generic scale's, by the configured
//  positions (PosIni, PosFim): without them every answer is 0.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALMarte : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  // The row's request is the "D05" that the scale answers; the default request goes first.
  void SolicitarPeso() override {
    EnviarRequisicao(LeituraDoModelo{}.pedido);
    TTvxBALClass::SolicitarPeso();
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarMarte(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMarte>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
