//  Rinnert (balRinnert) and Muller (balMuller). Request: ENQ, repeated while the scale moves.
//  The answer:
//    + 0 0 1 . 2 5 0 ETX          the 7 characters after the first "+": 1.25
//    1 2 3 4 5 6 7 8 9
//    - 0 0 1 . 2 5 0 ETX          no "+": the whole answer without its final ETX: -1.25 is a
//                                 negative weight (-2)
//  A text that is no number gives its status letter: "I" moving (-1), "N" negative (-2), "S"
//  overload (-10), anything else 0. The Muller keeps only the digits of a text that does not end
//  with ETX: '+001.250X' reads 1250.
#include <algorithm>
#include <memory>

#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

// The text of the weight: the 7 characters after the first "+", else the whole answer.
std::string TextoDoPeso(const std::string& resposta) {
  const int mais = Posicao("+", resposta);
  return mais > 0 ? Copiar(resposta, mais + 1, 7) : resposta;
}

bool TerminaEmEtx(const std::string& texto) {
  return !texto.empty() && texto.back() == ETX;
}

double PesoDoTexto(const std::string& texto, char separador) {
  if (texto.empty()) return 0;
  const std::string normalizado = NormalizarDecimal(texto, separador);
  if (auto peso = ConverterDecimal(normalizado, separador)) return PesoDeCampoComSinal(*peso);
  return PesoDaLetra(normalizado, kLetrasINS, 0);
}

class TTvxBALRinnert : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto = TextoDoPeso(aResposta);
    if (TerminaEmEtx(texto)) texto.pop_back();
    return PesoDoTexto(texto, SeparadorDecimal());
  }
};

class TTvxBALMuller : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto = TextoDoPeso(aResposta);
    if (TerminaEmEtx(texto))
      texto.pop_back();
    else
      std::erase_if(texto, [](char c) { return c < '0' || c > '9'; });
    return PesoDoTexto(texto, SeparadorDecimal());
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarRinnert(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALRinnert>(dono, registro);
}
std::unique_ptr<TTvxBALClass> CriarMuller(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALMuller>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
