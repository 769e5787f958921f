#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/fio.h"
#include "base/gravador_log.h"
#include "scale/device/tvx_device.h"
#include "scale/modelos.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {

// The operator commands of the scales that take them (the registry row says which do).
enum class ComandoOperador {
  AtivarTara,
  DesativarTara,
  ZerarDispositivo,
  LigarDisplay,
  DesligarDisplay
};

// "AtivarTara" and so on; nothing for another text.
std::optional<ComandoOperador> ComandoDoNome(std::string_view nome);
std::string_view NomeDoComando(ComandoOperador comando);

// The reading event: the reading (kilograms or a code) and the raw answer.
using TTvxBALLePeso = std::function<void(double Peso, const std::string& Resposta)>;

// The scale component: one model driver, one device channel, the monitoring timer.
// Every call holds the component's lock for its whole exchange, so threads that share one
// scale never interleave their requests and answers; a timer tick reads under the same lock.
// The reading event is raised after the lock is released, so a handler may call back in, and
// may even free the component (the timer thread then ends without touching it again); the log
// handler (OnGravarLog) runs inside the exchange and must not call the component.
class TTvxBAL {
 public:
  TTvxBAL();
  ~TTvxBAL();
  TTvxBAL(const TTvxBAL&) = delete;
  TTvxBAL& operator=(const TTvxBAL&) = delete;

  TTvxBALModelo Modelo() const;
  // Replaces the driver (not while active); keeps ArqLOG, OnGravarLog, PosIni, PosFim and
  // LeituraRapida and resets the serial settings, so the caller sets Baud and the rest afterwards.
  void Modelo(TTvxBALModelo modelo);
  std::string Porta() const;
  void Porta(std::string_view porta);
  int Intervalo() const;
  void Intervalo(int milissegundos);
  bool MonitorarBalanca() const;
  void MonitorarBalanca(bool monitorar);
  std::string ArqLOG() const;
  void ArqLOG(std::string arquivo);
  TTvxGravarLog OnGravarLog() const;
  void OnGravarLog(TTvxGravarLog gravar);
  int PosIni() const;
  void PosIni(int posicao);
  int PosFim() const;
  void PosFim(int quantidade);
  // Reads end their pause once the answer is whole (kept in the driver, across model changes).
  bool LeituraRapida() const;
  void LeituraRapida(bool rapida);
  TTvxBALLePeso OnLePeso() const;
  void OnLePeso(TTvxBALLePeso aoLer);
  // The device's serial settings are changed while the component is inactive.
  TTvxDevice& Device() { return fsDevice; }
  // The traffic log's lines are appended off the exchange; this returns once those logged so
  // far are in ArqLOG.
  void DescarregarLog() { fsGravadorLog.Descarregar(); }
  GravadorDeLog& GravadorLog() { return fsGravadorLog; }

  double UltimoPesoLido() const;
  std::string UltimaResposta() const;
  // The bytes of the last request the driver sent to the scale.
  std::string UltimaRequisicao() const;
  bool Ativo() const;
  void Ativo(bool ativo);
  std::string ModeloStr() const;
  // Runs `acao` on the driver under the component's lock (the commands of some models).
  template <class Acao>
  decltype(auto) ComBAL(Acao&& acao) {
    std::lock_guard trava(mutex_);
    return acao(*fsBAL);
  }

  void Ativar();
  void Desativar();
  // One weight read: opens an inactive component for the read and closes it again, keeps the
  // monitoring off during the read and restores both in every case.
  double LePeso(int MillisecTimeOut);
  void SolicitarPeso();
  double InterpretarRepostaPeso(const std::string& aResposta);
  // Opens an inactive component for the exchange and leaves it as it found it, also after an
  // error. A model without a price raises ErroSemFuncionalidade.
  bool EnviarPrecoKg(std::int64_t aValor, int aMillisecTimeOut);
  // Sends one operator command on the open device (the caller opens it). A model whose row
  // offers no commands raises ErroSemFuncionalidade and sends nothing.
  void EnviarComando(ComandoOperador comando);

 private:
  void AtivarTravado();
  void DesativarTravado();
  // Enables the timer exactly when monitoring is wanted, the component is active and the
  // period is above 0. Called with mutex_ held.
  void AvaliarTimer();

  // The timer thread and its state, shared with the thread: a reading handler may free the
  // component on that thread, and the thread must still find its flags afterwards. The flags are
  // under the Fio's lock.
  struct EstadoTimer {
    Fio fio;
    bool habilitado = false;
    int periodo = 200;
    unsigned geracao = 0;
  };
  static void ExecutarTimer(TTvxBAL* bal, std::shared_ptr<EstadoTimer> estado);
  // One tick; after the reading event it touches nothing of the component, which the handler may
  // have freed.
  void TratarTimer(const std::shared_ptr<EstadoTimer>& estado);

  // First, so it is the last to go: what the closing exchange logs is written before the end.
  GravadorDeLog fsGravadorLog;
  TTvxDevice fsDevice;
  std::unique_ptr<TTvxBALClass> fsBAL;
  bool fsAtivo = false;
  TTvxBALModelo fsModelo = TTvxBALModelo::balNenhum;
  TTvxBALLePeso fsOnLePeso;
  bool fsMonitorarBalanca = false;
  int fsIntervalo = 200;
  mutable std::mutex mutex_;

  // The timer thread waits on its Fio; any change of its settings or a stop wakes it.
  const std::shared_ptr<EstadoTimer> timer_ = std::make_shared<EstadoTimer>();
};

}  // namespace tarvex
