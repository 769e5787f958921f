//  Weigh TRU-Test (balWeighTRUTest). Request: the 4 bytes "{RW}" after a purge, not logged;
//  repeated while the scale moves. The answer is the weight in brackets, point decimal:
//    [ 1 . 2 5 0 ]                 1.25
//    [ U ]                         "U" first: the scale is moving (-1)
//  The read takes exactly the bytes waiting when it starts (whatever arrives within 200 ms when
//  none are). Nothing but brackets is no reading (-9); a weight that is no number reads 0.
#include <algorithm>
#include <chrono>
#include <memory>

#include "base/conversoes.h"
#include "scale/completude.h"
#include "scale/device/tvx_device.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

constexpr std::chrono::milliseconds kJanelaDeLeitura{200};

std::string SemColchetes(std::string texto) {
  std::erase_if(texto, [](char c) { return c == '[' || c == ']'; });
  return texto;
}

class TTvxBALWeighTRUTest : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  void SolicitarPeso() override {
    Device().Limpar();
    Device().EnviaString(Registro().leitura.pedido);
  }

  // The time-out of the read is this protocol's own.
  void LeSerial(int) override {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    std::string texto;
    try {
      const int esperando = Device().BytesParaLer() % 256;
      fpUltimaResposta = Device().LeString(static_cast<int>(kJanelaDeLeitura.count()),
                                           esperando >= 1 ? esperando : 0, {});
      texto = SemColchetes(fpUltimaResposta);
      RegistrarRecebimento(fpUltimaResposta);
      fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (const std::exception&) {
      RegistrarLeituraComTexto(" , Resposta: ", texto);
      fpUltimoPesoLido = kSemLeitura;
    }
  }

  // The blanks and line ends around the weight are no part of it.
  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto = Aparar(SemColchetes(aResposta));
    if (texto.empty()) return kSemLeitura;
    if (texto.front() == 'U') return kPesoInstavel;
    std::replace(texto.begin(), texto.end(), '.', ',');
    auto peso = ConverterDecimal(texto, ',');
    return peso ? PesoDeCampoComSinal(*peso) : 0;
  }
};

}  // namespace

namespace drivers {
// The weight closes with its bracket.
bool RespostaCompletaWeighTRUTest(std::string_view recebidos) {
  return completude::TerminadorDepoisDe(recebidos, '[', "]");
}

std::unique_ptr<TTvxBALClass> CriarWeighTRUTest(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALWeighTRUTest>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
