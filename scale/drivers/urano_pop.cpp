//  Urano POP (balUranoPOP). Request: ENQ, then a 600 ms wait. The weight follows "PESO L:", up
//  to two characters before the "g" of its unit:
//    P E S O _ L : _ 0 1 , 2 5 0 k g        -> '01,250' -> 1.25
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6
//  Without "PESO L:" the weight is the 6 characters that end two before "kg" ('01.250 kg'),
//  unless the answer names the tare ("TARA:"), which carries no weight (0). A weight without
//  separator is in grams. "I" unstable (-1), "N" negative (-2), a signed weight below zero
//  negative; anything else 0. No overload status.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALUranoPOP : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  // Until the answer is read the reading is unstable, also when the request fails.
  void SolicitarPeso() override {
    fpUltimoPesoLido = kPesoInstavel;
    TTvxBALClass::SolicitarPeso();
  }

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto;
    if (const int f = Posicao("PESO L:", aResposta); f > 0) {
      texto = Copiar(aResposta, f, 16);
      const int a = Posicao(":", texto);
      const int g = Posicao("g", texto);
      texto = Copiar(texto, a + 2, g - a - 3);
    } else if (Posicao("TARA:", aResposta) == 0) {
      if (const int k = Posicao("kg", aResposta); k > 0) texto = Copiar(aResposta, k - 7, 6);
    }
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), 1000, separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, {{'I', kPesoInstavel}, {'N', kPesoNegativo}}, 0);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarUranoPOP(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALUranoPOP>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
