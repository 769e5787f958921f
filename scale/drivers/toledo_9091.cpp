//  Toledo 9091, 8530 and 8540 (balToledo9091_8530_8540). Request: ENQ. The answer holds an STX
//  somewhere; the weight is a whole number of kilograms, not divided:
//    STX A B _ 0 0 1 2 5 0 ...           4th a blank: the 6 characters from 5 -> 1250
//    1   2 3 4 5 6 7 8 9 0
//    STX A B C 0 0 1 2 5 ...             4th not blank: the 6 characters from 4 -> 'C00125'
//    1   2 3 4 5 6 7 8 9                 is no number -> 0
//  No STX, or no answer at all, is no reading (-9). The protocol has no status codes; a signed
//  field below zero is the negative-weight code. The indicator's continuous output
//  (toledo_continuo.h) is read by its status bytes instead.
#include <memory>

#include "scale/completude.h"
#include "scale/drivers/toledo_continuo.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALToledo9091_8530_8540 : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (auto peso = fpContinuo.Ler(aResposta, [this](const std::string& l) { RegistrarLog(l); }))
      return *peso;
    if (aResposta.find(STX) == std::string::npos) return kSemLeitura;
    const int inicio = Copiar(aResposta, 4, 1) == " " ? 5 : 4;
    return PesoDeCampoComSinal(ConverterInteiro(Copiar(aResposta, inicio, 6)).value_or(0));
  }

 protected:
  bool SoQuadroIncompleto(const std::string& resposta) const override {
    return toledo_continuo::SoQuadroIncompleto(resposta);
  }

 private:
  toledo_continuo::LeitorContinuo fpContinuo;
};

}  // namespace

namespace drivers {
bool RespostaCompletaToledo9091(std::string_view recebidos) {
  return toledo_continuo::QuadroInteiro(recebidos) || completude::DeSTXAteCR(recebidos);
}

std::unique_ptr<TTvxBALClass> CriarToledo9091(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALToledo9091_8530_8540>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
