//  Libratek WT3000-I-R (balLibratekWT3000IR). Request: ENQ. The answer's first two letters are
//  its status, the 7th character the sign, then 8 characters of weight:
//    S T , G S , + 0 0 1 2 . 5 0 0 k g CR LF     -> '0012.500' -> 12.5
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 18 19
//  "ST" stable: the weight, negative (-2) when signed "-"; a weight that is no number is no
//  reading (-9). "US" unstable (-1). "OL" overload (-10), or negative (-2) when signed "-".
//  Any other status, or none, is no reading (-9).
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

bool SinalNegativo(std::string_view resposta) {
  return Copiar(resposta, 7, 1) == "-";
}

class TTvxBALLibratekWT3000IR : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const std::string status = Copiar(aResposta, 1, 2);
    if (status == "ST") return PesoEstavel(aResposta);
    if (status == "OL") return SinalNegativo(aResposta) ? kPesoNegativo : kSobrecarga;
    if (status == "US") return kPesoInstavel;
    return kSemLeitura;
  }

 private:
  static double PesoEstavel(std::string_view resposta) {
    const char separador = SeparadorDecimal();
    const std::string texto = NormalizarDecimal(Aparar(Copiar(resposta, 1, 19)), separador);
    const auto peso = ConverterDecimal(Copiar(texto, 8, 8), separador);
    if (!peso) return kSemLeitura;
    // The sign stands apart from the digits: a stable weight below zero is still negative.
    return PesoDeCampoComSinal(SinalNegativo(resposta) ? -*peso : *peso);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarLibratekWT3000IR(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALLibratekWT3000IR>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
