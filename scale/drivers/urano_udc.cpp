//  Urano (balUrano) and Urano UDC (balUranoUDC, asked with EOT instead of ENQ). Both repeat the
//  request while the scale moves. The answer:
//    E _ P E S O _ L : _ 0 0 0 1 , 2 5 0 k g CR
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  a = the first ":" (else the first "N0"); the weight runs from a + 2 to two before the first
//  "g": '0001,250' -> 1.25 (without a separator, thousandths). A blank two before "PESO" is the
//  scale moving (-1); a "-" right after the ":" is a negative weight (-2).
#include <memory>

#include "scale/completude.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALUrano : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    int a = Posicao(":", aResposta);
    if (a == 0) a = Posicao("N0", aResposta);
    const int b = Posicao("PESO", aResposta);
    std::string texto = aResposta;
    if (Copiar(aResposta, b - 2, 1) == " ")
      texto = "I";
    else if (Copiar(aResposta, a + 1, 1) == "-")
      texto = "N";
    if (texto.size() > 1) {
      const int g = Posicao("g", texto);
      texto = Copiar(texto, a + 2, g - a - 3);
    }
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), 1000, separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, {{'I', kPesoInstavel}, {'N', kPesoNegativo}}, 0);
  }
};

// The same answer; the row asks with EOT.
class TTvxBALUranoUDC : public TTvxBALUrano {
 public:
  using TTvxBALUrano::TTvxBALUrano;
};

}  // namespace

namespace drivers {
// The weight ends two before the "g" of its unit; the answer has no terminator of its own.
bool RespostaCompletaUrano(std::string_view recebidos) {
  return recebidos.find('g') != std::string_view::npos;
}

std::unique_ptr<TTvxBALClass> CriarUrano(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALUrano>(dono, registro);
}
std::unique_ptr<TTvxBALClass> CriarUranoUDC(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALUranoUDC>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
