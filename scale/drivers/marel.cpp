//  Marel CG62XL (balMarelCG62XL). Request: ENQ, repeated while the scale moves. The frame from
//  the last STX is the answer kept; the weight is the 9 characters from 14 places after it:
//    STX 0 1 _ 0 0 0 1 _ B R U T O _ _ _ _ _ 1 . 2 5 0 CR
//    s  +1                          +14             +22
//  With the decimal separator a decimal weight, without it a whole number, not divided. A field
//  that is no number gives its status letter ("I" -1, "N" -2, "S" -10), anything else no
//  reading (-9), as does an empty answer.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALMarelCG62XL : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return kSemLeitura;
    const int s = UltimaPosicao("\x02", aResposta);
    fpUltimaResposta = Copiar(aResposta, s, static_cast<int>(aResposta.size()));
    const char separador = SeparadorDecimal();
    const std::string texto = NormalizarDecimal(Aparar(Copiar(aResposta, s + 14, 9)), separador);
    std::optional<double> peso;
    if (texto.find(separador) != std::string::npos)
      peso = ConverterDecimal(texto, separador);
    else if (auto inteiro = ConverterInteiro(texto))
      peso = *inteiro;
    if (peso) return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, kSemLeitura);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarMarelCG62XL(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMarelCG62XL>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
