//  Siciliano (balSiciliano). Request: ENQ. Two frame kinds, from an STX through an ETX:
//    IP09, 15 characters (the ETX 14 after the STX): the sign at 5, the weight at 6 to 11:
//      STX A B C _ 0 1 . 2 5 0 X Y Z ETX                  -> '01.250' -> 1.25
//      1   2 3 4 5 6 7 8 9 0 1 2 3 4 15
//    IP10, any other: the sign at 4, the gross weight at 5 to 10 and the tare at 16 to 21,
//    read with the regional separator as sent (anything else there is no reading, -9):
//      STX A B _ 1 0 , 0 0 0 _ _ _ _ _ 0 2 , 0 0 0 ETX    -> 10 - 2 -> 8
//      1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
//    The weight is the net, or the gross when the net is not above zero.
//  "-" at the sign, or a gross below the tare, is negative (-2); "I" unstable (-1), "S"
//  overload (-10), a signed weight below zero negative; anything else 0. The closing log line
//  names the kind last recognised.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

constexpr std::string_view kSTX = "\x02", kETX = "\x03";

class TTvxBALSiciliano : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  void LeSerial(int MillisecTimeOut) override {
    LerEInterpretar(MillisecTimeOut);
    RegistrarLeitura(" - Resposta: ", " - Protocolo: " + fpProtocolo);
  }

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    const int f = Posicao(kSTX, aResposta);
    const int e = PosicaoOuFim(kETX, aResposta, f + 1);
    const bool ip09 = (aResposta.front() == STX && Copiar(aResposta, 15, 1) == kETX) || e - f == 14;
    const int inicio = f > 0 ? f : 1;
    const std::string quadro = Copiar(aResposta, inicio, e - inicio + 1);
    const char separador = SeparadorDecimal();
    std::string texto;
    if (ip09) {
      fpProtocolo = "Protocolo IP09";
      texto = Copiar(quadro, 5, 1) == "-" ? "N" : Copiar(quadro, 6, 6);
    } else {
      fpProtocolo = "Protocolo IP10";
      if (quadro.size() > 1) {
        const auto tara = ConverterDecimal(Copiar(quadro, 16, 6), separador);
        const auto bruto = ConverterDecimal(Copiar(quadro, 5, 6), separador);
        if (!tara || !bruto) return kSemLeitura;
        if (*bruto < *tara || Copiar(quadro, 4, 1) == "-") {
          texto = "N";
        } else {
          const double liquido = *bruto - *tara;
          texto = FormatarGeral(liquido > 0 ? liquido : *bruto, separador);
        }
      }
    }
    if (texto.empty()) return 0;
    if (auto peso = ConverterDecimal(NormalizarDecimal(texto, separador), separador))
      return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, 0);
  }

 private:
  // "Protocolo IP09" or "Protocolo IP10" by the last answer; "Não Definido" before the first.
  std::string fpProtocolo = "Não Definido";
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarSiciliano(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALSiciliano>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
