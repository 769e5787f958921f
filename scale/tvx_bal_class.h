#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scale/codigos_peso.h"
#include "scale/conversoes_balanca.h"
#include "scale/modelos.h"

namespace tarvex {

class GravadorDeLog;
class TTvxBAL;
class TTvxDevice;

// Errors of the scale component and its drivers (the device's own are ErroDispositivo).
class ErroBalanca : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation that the model does not offer (a price, an operator command).
class ErroSemFuncionalidade : public ErroBalanca {
 public:
  explicit ErroSemFuncionalidade(const std::string& modeloStr)
      : ErroBalanca("Modelo " + modeloStr + " não possui essa funcionalidade") {}
};

// The log handler: setting `tratado` keeps the line out of the log file.
using TTvxGravarLog = std::function<void(const std::string& linha, bool& tratado)>;

// The last reading when the last three agree (the scale has settled), else unstable.
double PesoDasUltimasTresIguais(const std::vector<double>& leituras);

// The driver of one scale model. This base is itself the generic driver (weight at fixed
// positions) and gives every model its framing, as the model's registry row describes it:
// request, protocol wait, one read, lines or repeats, traffic log, failure as -9. A model
// driver replaces InterpretarRepostaPeso, and LeSerial or SolicitarPeso only where its
// protocol does what no row can say; the interpretation never touches the device.
class TTvxBALClass {
 public:
  // `dono` is the component whose device the driver uses; `registro` the model's row.
  explicit TTvxBALClass(
      TTvxBAL* dono, const RegistroModelo& registro = RegistroDoModelo(TTvxBALModelo::balNenhum));
  virtual ~TTvxBALClass();
  TTvxBALClass(const TTvxBALClass&) = delete;
  TTvxBALClass& operator=(const TTvxBALClass&) = delete;

  virtual double AguardarPesoValido(int aMillisecTimeOut, bool aReenviar);
  virtual void Ativar();
  virtual void Desativar();
  virtual void SolicitarPeso();
  virtual void LeSerial(int MillisecTimeOut);
  virtual double LePeso(int MillisecTimeOut);
  virtual double InterpretarRepostaPeso(const std::string& aResposta);
  // aValor: currency in ten-thousandths.
  virtual bool EnviarPrecoKg(std::int64_t aValor, int aMillisecTimeOut);

  bool Ativo() const { return fAtivo; }
  const std::string& ArqLOG() const { return fArqLOG; }
  void ArqLOG(std::string arquivo) { fArqLOG = std::move(arquivo); }
  const TTvxGravarLog& OnGravarLog() const { return fOnGravarLog; }
  void OnGravarLog(TTvxGravarLog gravar) { fOnGravarLog = std::move(gravar); }
  int PosIni() const { return fPosIni; }
  void PosIni(int posicao) { fPosIni = posicao; }
  int PosFim() const { return fPosFim; }
  void PosFim(int quantidade) { fPosFim = quantidade; }
  // A read ends its pause as soon as the model's answer is whole, instead of always waiting the
  // protocol's fixed pause. Off by default: the fixed pause is what the scales were certified
  // against.
  bool LeituraRapida() const { return fLeituraRapida; }
  void LeituraRapida(bool rapida) { fLeituraRapida = rapida; }
  const std::string& ModeloStr() const { return fpModeloStr; }
  double UltimoPesoLido() const { return fpUltimoPesoLido; }
  const RegistroModelo& Registro() const { return *fpRegistro; }
  const std::string& UltimaResposta() const { return fpUltimaResposta; }
  const std::string& UltimaRequisicao() const { return fpUltimaRequisicao; }

 protected:
  void RegistrarLog(const std::string& linha);
  TTvxDevice& Device() const { return *fpDevice; }
  // The process decimal separator (the regional settings).
  static char SeparadorDecimal();
  // "hh:nn:ss:zzz" with the regional time separator.
  static std::string HoraLog();

  // Logs " - hh:nn:ss:zzz TX -> " + the request, purges the device unless told not to, and
  // sends the request.
  void EnviarRequisicao(std::string_view bytes, bool limparAntes = true);
  // The body of the default read: whatever arrives within the time-out becomes
  // fpUltimaResposta, is logged as " RX <- " and interpreted; any failure makes the reading -9.
  // While the answer holds only a frame begun and not whole, the read goes on within the same
  // time-out.
  void LerEInterpretar(int MillisecTimeOut);
  // Whether the bytes hold a frame that is cut or broken and no whole one: never a weight, so
  // the read waits for the next frame. No model's answer is such by default.
  virtual bool SoQuadroIncompleto(const std::string& resposta) const;
  // The read of scales that answer in lines: `quantidade` lines in a row, each the bytes up to a
  // CR (consumed) within the time-out; each line becomes fpUltimaResposta, is logged as
  // " RX <- " and interpreted, and `decidir` turns the readings into the one reading. A line
  // that does not arrive stops the read at once with -9; the failure's text is returned (empty
  // when the read succeeded).
  std::string LerEmLinhas(int quantidade, int MillisecTimeOut, DecisaoDasLinhas decidir);
  // The pause between a request and its read: the model's fixed pause, which a fast read ends
  // once the answer is whole. A scale that is only listened to has the same pause before each
  // read when the read is fast (it reads the first whole frame, not the first bytes); `limite`
  // caps it (the time left of a read).
  void EsperarResposta();
  void EsperarFrameOuvido(std::chrono::milliseconds limite);
  // Whether the bytes hold a whole answer of the model.
  bool RespostaCompleta(std::string_view recebidos) const;
  void RegistrarRecebimento(std::string_view bytes);
  // The closing line of a read: the reading, `rotuloResposta` and the answer, then `extra`.
  void RegistrarLeitura(std::string_view rotuloResposta = " - Resposta: ",
                        std::string_view extra = {});
  // The same line with a text of the driver's choice in place of the answer.
  void RegistrarLeituraComTexto(std::string_view rotuloResposta, std::string_view texto);

  bool fAtivo = false;
  TTvxGravarLog fOnGravarLog;
  std::string fArqLOG;
  int fPosIni = 0;
  int fPosFim = 0;
  bool fLeituraRapida = false;
  TTvxDevice* fpDevice;
  GravadorDeLog* fpGravadorLog = nullptr;
  const RegistroModelo* fpRegistro;
  std::string fpModeloStr;
  double fpUltimoPesoLido = 0;
  std::string fpUltimaResposta;
  std::string fpUltimaRequisicao;

 private:
  std::string BannerDeAtivacao() const;
};

}  // namespace tarvex
