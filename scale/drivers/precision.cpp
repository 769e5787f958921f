//  Precision (balPrecision). No request: the scale transmits by itself; the read drops what
//  piled up, waits and takes the first frame of what arrives. The frame runs from the first STX
//  to the CR after it:
//    STX G 0 0 1 2 5 0 CR          the 6 characters after the letter, in thousandths: 1.25
//    1   2 3 4 5 6 7 8 9
//  A frame with its STX reads the weight whatever the letter. Without an STX the first character
//  is the status, in any case: "G" or "F" 0, "A" or "@" moving (-1), "H", "T", "M", "L" or "I"
//  negative (-2), any other the weight:
//    A 0 0 1 2 5 0 CR              -1
//    1 2 3 4 5 6 7 8
//  No decimal normalisation: only the process's own separator makes a decimal weight.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALPrecision : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const int f = Posicao("\x02", aResposta);
    const int e = PosicaoOuFim("\r", aResposta, f + 1);
    const std::string quadro = Copiar(aResposta, f, e - f);
    const char letra = quadro.empty() ? '\0' : Maiusculas(quadro.substr(0, 1)).front();
    const bool negativo = std::string_view("HILMT").find(letra) != std::string_view::npos;
    // The weight follows the status letter, which follows the STX when there is one: its place
    // counts from the frame's start, wherever the frame begins in the answer.
    std::string campo = Aparar(Copiar(quadro, f > 0 ? 3 : 2, 6));
    if (negativo) campo = "-" + campo;
    if (campo.empty()) return 0;
    auto peso = ConverterEscalado(campo, 1000, SeparadorDecimal());
    if (!peso) return 0;
    switch (letra) {
      case 'G':
      case 'F':
        return 0;
      case 'A':
      case '@':
        return kPesoInstavel;
      case 'H':
      case 'T':
      case 'M':
      case 'L':
      case 'I':
        return kPesoNegativo;
      default:
        return PesoDeCampoComSinal(*peso);
    }
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarPrecision(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALPrecision>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
