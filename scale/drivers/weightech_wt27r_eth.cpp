//  Weightech WT27R over Ethernet (balWeightechWT27R_ETH). Request: ENQ. Trimmed, the answer
//  carries the status first, the unit at 4 and 5, the sign at 9 and 6 characters of weight:
//    S , _ k g , G S + 0 1 . 2 5 0 CR LF        -> '01.250' kg -> 1.25
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5
//  "I" first is unstable (-1), "-" at 9 negative (-2), weight "999999" overload (-10). A weight
//  without the regional separator in another unit than kg is in grams ('001250', "g " ->
//  1.25). A weight that is not 6 characters, or no number, is 0.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxbalWeightechWT27R_ETH : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    const std::string t = Aparar(aResposta);
    if (Copiar(t, 1, 1) == "I") return kPesoInstavel;
    if (SinalNaPosicao9(t) == '-') return kPesoNegativo;
    const std::string w = Aparar(Copiar(t, 10, 6));
    if (w.size() != 6) return 0;
    if (Maiusculas(w) == "999999") return kSobrecarga;
    const char separador = SeparadorDecimal();
    const bool emGramas =
        w.find(separador) == std::string::npos && Maiusculas(Aparar(Copiar(t, 4, 2))) != "KG";
    const auto peso = ConverterDecimal(NormalizarDecimal(w, separador), separador);
    if (!peso) return 0;
    return PesoDeCampoComSinal(emGramas ? *peso / 1000 : *peso);
  }

 private:
  // A shorter answer counts as filled with blanks on the left to 9 characters, which puts its
  // last character at 9.
  static char SinalNaPosicao9(const std::string& t) {
    if (t.size() >= 9) return t[8];
    return t.empty() ? ' ' : t.back();
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarWeightechWT27R(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxbalWeightechWT27R_ETH>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
