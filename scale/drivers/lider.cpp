//  Lider (balLider). No request: the scale transmits by itself, and the read listens again while
//  the weight moves. Each frame ends with its status letter and an STX:
//    SOH _ _ 1 2 , 5 0 E STX        "E" stable: blanks are zeros, 0012,50 -> 12.5
//    1   2 3 4 5 6 7 8 9 10
//  "I" in place of "E" is the scale moving (-1); any other last letter reads 0. Of several frames
//  the last one counts.
#include <memory>

#include "scale/completude.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALLider : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  void LeSerial(int MillisecTimeOut) override {
    LerEInterpretar(MillisecTimeOut);
    RegistrarLeitura(" , Resposta: ");
  }

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    const std::string maiusculas = Maiusculas(aResposta);
    int a = UltimaPosicao("E\x02", maiusculas);
    if (a == 0) a = UltimaPosicao("I\x02", maiusculas);
    std::string texto = aResposta;
    if (a > 0) {
      texto = Copiar(aResposta, 1, a + 1);
      if (const int soh = UltimaPosicao("\x01", texto); soh > 0)
        texto = Copiar(texto, soh, static_cast<int>(texto.size()));
    }
    if (!texto.empty() && texto.front() == SOH) texto.erase(0, 1);
    if (!texto.empty() && texto.back() == STX) texto.pop_back();
    for (char& c : texto)
      if (c == ' ') c = '0';
    const char separador = SeparadorDecimal();
    texto = NormalizarDecimal(texto, separador);
    // The letter found in any case counts in any case.
    const char letra = texto.empty() ? '\0' : Maiusculas(texto.substr(texto.size() - 1)).front();
    if (letra == 'E' || letra == 'I') texto.pop_back();
    if (letra == 'I') return kPesoInstavel;
    if (letra != 'E') return 0;
    auto peso = ConverterDecimal(texto, separador);
    return peso ? PesoDeCampoComSinal(*peso) : 0;
  }
};

}  // namespace

namespace drivers {
// A frame runs from its SOH to the STX after the status letter; the end of a frame that was on
// its way when the read began is not one.
bool RespostaCompletaLider(std::string_view recebidos) {
  return completude::TerminadorDepoisDe(recebidos, SOH, std::string_view(&STX, 1));
}

std::unique_ptr<TTvxBALClass> CriarLider(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALLider>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
