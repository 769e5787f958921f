//  Magna (balMagna). Request: "P". The weight is the text after the last TAB, from its first
//  blank up to the "k" of the unit; the answer ends in CR:
//    P E S O TAB _ 1 2 . 5 0 0 _ k g CR      -> ' 12.500 ' -> 12.5
//    1 2 3 4 5   6 7 8 9 0 1 2 3 4 5 16
//  A weight without separator is in grams ('12500' -> 12.5); a text of 11 characters or more
//  counts by its first 6. "N" is a negative weight (-2), a signed weight below zero too;
//  anything else that is no number 0. The protocol has no unstable or overload status.
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALMagna : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int c = UltimaPosicao("\r", aResposta);
    const int t = UltimaPosicao("\t", aResposta);
    std::string texto = Copiar(aResposta, t, c - 1);
    const int b = Posicao(" ", texto);
    int k = Posicao("k", texto);
    if (k == 0) k = static_cast<int>(texto.size());
    texto = Copiar(texto, b, k - b);
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    texto = NormalizarDecimal(texto, separador);
    std::optional<double> peso;
    if (texto.size() < 11) {
      peso = ConverterEscalado(texto, 1000, separador);
    } else if (auto gramas = ConverterDecimal(Copiar(texto, 1, 6), separador)) {
      peso = *gramas / 1000;
    }
    if (peso) return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, {{'N', kPesoNegativo}}, 0);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarMagna(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMagna>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
