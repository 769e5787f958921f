//  Libratek (balLibratek). No request: the scale transmits by itself, and the read listens until
//  a weight above 0 arrives or its time-out ends. The answer:
//    S T , G S , + 0 0 0 1 . 2 5 0 k g CR LF     "ST" stable: the 9 characters from 7 -> 1.25
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7
//  "US" the scale moving (-1); "OL" overload (-10), or a negative weight (-2) with "-" at 7;
//  anything else 0; a stable weight that is no number is no reading (-9). The weight's place is
//  the component's PosIni and PosFim when set, else 7 and 9.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "base/conversoes.h"
#include "scale/device/tvx_device.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

constexpr int kPosIniLibratek = 7, kPosFimLibratek = 9;

class TTvxBALLibratek : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double LePeso(int MillisecTimeOut) override {
    using Relogio = std::chrono::steady_clock;
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    // Sends nothing: drops what piled up since the last read (see SolicitarPeso).
    SolicitarPeso();
    const auto prazo = Relogio::now() + std::chrono::milliseconds(MillisecTimeOut);
    // A scale that keeps saying overload or negative reaches the deadline with a read that got
    // nothing; its last whole answer is still what the scale says, not a missing scale.
    std::optional<std::pair<double, std::string>> ultimaCompleta;
    // A read that got nothing ends the loop: it used up the time left, or the device failed and
    // trying again at once would only spin.
    while (fpUltimoPesoLido <= 0 &&
           !(fpUltimoPesoLido == kSemLeitura && fpUltimaResposta.empty())) {
      const auto resta = prazo - Relogio::now();
      if (resta <= Relogio::duration::zero()) break;
      EsperarFrameOuvido(std::chrono::ceil<std::chrono::milliseconds>(resta));
      LeSerial(std::max(
          1, static_cast<int>(std::ceil(
                 std::chrono::duration<double, std::milli>(prazo - Relogio::now()).count()))));
      if (RespostaCompleta(fpUltimaResposta))
        ultimaCompleta.emplace(fpUltimoPesoLido, fpUltimaResposta);
    }
    if (fpUltimoPesoLido == kSemLeitura && fpUltimaResposta.empty() && ultimaCompleta)
      std::tie(fpUltimoPesoLido, fpUltimaResposta) = *ultimaCompleta;
    return fpUltimoPesoLido;
  }

  void LeSerial(int MillisecTimeOut) override {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
      fpUltimaResposta = Device().LeString(MillisecTimeOut, 0, {});
      RegistrarLog("- " + HoraLog() + " RX <- " + fpUltimaResposta);
      fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (const std::exception&) {
      fpUltimoPesoLido = kSemLeitura;
    }
    RegistrarLeituraComTexto(" , Resposta: ", TextoDoPeso(fpUltimaResposta));
  }

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    const std::string status = Copiar(aResposta, 1, 2);
    if (status == "ST") {
      const char separador = SeparadorDecimal();
      auto peso = ConverterDecimal(TextoDoPeso(aResposta), separador);
      return peso ? PesoDeCampoComSinal(*peso) : kSemLeitura;
    }
    if (status == "OL") return Copiar(aResposta, 7, 1) == "-" ? kPesoNegativo : kSobrecarga;
    if (status == "US") return kPesoInstavel;
    return 0;
  }

 private:
  // The component's positions when it set any, else the protocol's own. They are not stored in
  // the driver: a model change would carry them to the next model.
  std::string TextoDoPeso(const std::string& resposta) const {
    const bool posicoesDoComponente = fPosIni != 0 || fPosFim != 0;
    const std::string texto = Copiar(resposta, posicoesDoComponente ? fPosIni : kPosIniLibratek,
                                     posicoesDoComponente ? fPosFim : kPosFimLibratek);
    return NormalizarDecimal(Aparar(texto), SeparadorDecimal());
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarLibratek(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALLibratek>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
