//  Magellan (balMagellan). Request: "W". Two answer lengths:
//    short (below 21 characters): the text between the first STX and the first ETX (the
//    first CR without an ETX):
//      STX 0 0 1 2 5 0 ETX                          -> '001250' -> 1.25
//      1   2 3 4 5 6 7 8
//    long (21 or more): the 6 characters from position 3; bit 3 (value 8) of the 9th byte
//    announces two decimals:
//      STX 0 0 0 1 2 5 0 8 0 0 0 0 0 0 0 0 0 0 0 0 CR  -> '001250' -> 12.5 (flag '8')
//      1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
//  A weight without separator is divided by 1000, or by 100 for good once a long answer has
//  carried the flag. Only "." stands for the decimal separator. "I" unstable (-1), "N"
//  negative (-2), "S" overload (-10), a signed weight below zero negative; anything else 0.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

constexpr std::string_view kSTX = "\x02", kETX = "\x03", kCR = "\r";

bool AnunciaDuasCasas(std::string_view resposta) {
  const std::string byte = Copiar(resposta, 9, 1);
  return !byte.empty() && (static_cast<unsigned char>(byte.front()) & 0x08) != 0;
}

class TTvxBALMagellan : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto;
    if (aResposta.size() < 21) {
      const int p = Posicao(kSTX, aResposta);
      const int e =
          Posicao(kETX, aResposta) > 0 ? Posicao(kETX, aResposta) : PosicaoOuFim(kCR, aResposta);
      texto = Aparar(Copiar(aResposta, p + 1, e - p - 1));
    } else {
      if (AnunciaDuasCasas(aResposta)) fpDecimais = 100;
      texto = Aparar(Copiar(aResposta, 3, 6));
    }
    if (texto.empty()) return 0;
    const char separador = SeparadorDecimal();
    for (char& c : texto)
      if (c == '.') c = separador;
    if (auto peso = ConverterEscalado(texto, fpDecimais, separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, 0);
  }

 private:
  // The divisor of a weight without separator: 100 once a long answer has announced two
  // decimals, for as long as the driver lives.
  int fpDecimais = 1000;
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarMagellan(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMagellan>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
