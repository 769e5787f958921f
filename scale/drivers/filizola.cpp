//  Filizola (balFilizola). Request: ENQ, repeated while the scale moves. The answer:
//    STX 0 0 1 2 5 0 ETX             the text between STX and ETX (or CR): 1250 -> 1.25
//    1   2 3 4 5 6 7 8
//    STX 0 0 1 2 5 0 _ 0 0 0 0 0 ETX 11 characters or more: the first 6, in thousandths
//  A text that is no number gives its status letter: "I" moving (-1), "N" negative (-2), "S"
//  overload (-10), anything else 0. No STX: the text from the start.
#include <memory>

#include "base/conversoes.h"
#include "scale/completude.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

constexpr std::string_view kSTX = "\x02", kETX = "\x03", kCR = "\r";

class TTvxBALFilizola : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int a = Posicao(kSTX, aResposta);
    int e = Posicao(kETX, aResposta, a + 1);
    if (e == 0) e = PosicaoOuFim(kCR, aResposta, a + 1);
    const char separador = SeparadorDecimal();
    const std::string texto =
        NormalizarDecimal(Aparar(Copiar(aResposta, a + 1, e - a - 1)), separador);
    if (texto.empty()) return 0;
    std::optional<double> peso;
    if (texto.size() >= 11) {
      if (auto milesimos = ConverterDecimal(Copiar(texto, 1, 6), separador))
        peso = *milesimos / 1000;
    } else {
      peso = ConverterEscalado(texto, 1000, separador);
    }
    if (peso) return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, 0);
  }
};

}  // namespace

namespace drivers {
// The frame runs from the STX to an ETX, or to a CR when the ETX does not come first.
bool RespostaCompletaFilizola(std::string_view recebidos) {
  return completude::TerminadorDepoisDe(recebidos, STX, "\x03\r");
}

std::unique_ptr<TTvxBALClass> CriarFilizola(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALFilizola>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
