//  Weightech WT1000 (balWeightechWT1000) and WT3000_ABS (balWeightechWT3000_ABS). Request: ENQ,
//  repeated while the scale moves. The line after the first LF has a fixed length; its first
//  character "1" is the scale moving (-1), else the weight sits at a fixed place:
//    WT1000, 25 characters, weight at 19:
//    0 _ _ B _ 0 0 1 _ _ B R U T O _ _ _ 0 0 1 . 2 5 0
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5
//    WT3000_ABS, 16 characters, weight at 8:
//    0 _ B _ 0 1 _ 0 0 1 . 2 5 0 k g
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6
//  Any other length, or a weight that is no number, reads 0. No LF: the whole answer is the line.
#include <memory>

#include "scale/completude.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

double PesoDaLinha(const std::string& resposta, int tamanho, int posicao, char separador) {
  std::string linha = resposta;
  if (const int lf = Posicao("\n", resposta); lf > 0) linha = Copiar(resposta, lf + 1, tamanho);
  if (static_cast<int>(linha.size()) != tamanho) return 0;
  if (linha.front() == '1') return kPesoInstavel;
  auto peso = ConverterDecimal(NormalizarDecimal(Copiar(linha, posicao, 7), separador), separador);
  return peso ? PesoDeCampoComSinal(*peso) : 0;
}

class TTvxBALWeightechWT1000 : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    return PesoDaLinha(aResposta, 25, 19, SeparadorDecimal());
  }
};

class TTvxBALWeightechWT3000_ABS : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    return PesoDaLinha(aResposta, 16, 8, SeparadorDecimal());
  }
};

}  // namespace

namespace drivers {
// The line runs from its LF to the CR after it.
bool RespostaCompletaWeightech(std::string_view recebidos) {
  return completude::TerminadorDepoisDe(recebidos, LF, std::string_view(&CR, 1));
}

std::unique_ptr<TTvxBALClass> CriarWeightechWT1000(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALWeightechWT1000>(dono, registro);
}
std::unique_ptr<TTvxBALClass> CriarWeightechWT3000_ABS(TTvxBAL* dono,
                                                       const RegistroModelo& registro) {
  return std::make_unique<TTvxBALWeightechWT3000_ABS>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
