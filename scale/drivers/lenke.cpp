//  Lenke LK2500 (balLenkeLK2500). No request: the scale transmits by itself; the read drops what
//  piled up, waits and takes the first frame of what arrives, from the first STX to the CR
//  after it:
//    STX 0 0 0 1 2 5 0 G S CR      the weight in the first 8 characters, in thousandths: 1.25
//    1   2 3 4 5 6 7 8 9 0 11
//  Characters 9 and 10, in any case: "MP" the scale moving (-1), "MN" negative (-2), anything
//  else the weight. No decimal normalisation: only the process's own separator makes a decimal
//  weight. Without an STX the frame starts with the answer.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALLenkeLK2500 : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int f = Posicao("\x02", aResposta);
    const int e = PosicaoOuFim("\r", aResposta, f + 1);
    const std::string quadro = Copiar(aResposta, f, e - f);
    // The weight's place counts from the frame's start, wherever the frame begins.
    std::string campo = Aparar(Copiar(quadro, 1, 8));
    if (quadro.find("MN") != std::string::npos) campo = "-" + campo;
    if (campo.empty()) return 0;
    auto peso = ConverterEscalado(campo, 1000, SeparadorDecimal());
    if (!peso) return 0;
    const std::string status = Maiusculas(Copiar(quadro, 9, 2));
    if (status == "MP") return kPesoInstavel;
    if (status == "MN") return kPesoNegativo;
    return PesoDeCampoComSinal(*peso);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarLenkeLK2500(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALLenkeLK2500>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
