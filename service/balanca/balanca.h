#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/configuracao.h"
#include "scale/tvx_bal.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

// What became of a price or a command sent to the scale.
enum class EnvioBalanca {
  Enviado,            // sent; a price was acknowledged with ACK
  Recusado,           // the scale answered the price with anything but ACK
  SemResposta,        // the scale did not answer the price within TimeOutLePeso
  Inacessivel,        // the scale could not be opened, or the line failed
  SemFuncionalidade,  // the configured model takes no such thing
  Falhou,             // anything else
};

struct ResultadoEnvio {
  EnvioBalanca envio;
  std::string erro;  // what went wrong, for the caller; empty when sent
};

// Where the scale service's news go: wired at start-up to the outputs (the webhook), so the
// scale service never calls them itself. An empty one is not told.
struct SaidasDaBalanca {
  // A connection change: "Conectado" or "Desconectado".
  std::function<void(const std::string&)> AvisarStatus;
  // A weight the component's own monitoring collected.
  std::function<void(double)> AvisarPeso;
};

// The service's one scale: opens it from ConfigBalanca, reads weights with retries, keeps the
// connection status and the occupancy, and tells the webhook about connection changes.
//
// Every exchange with the scale (a connection, a read with all its attempts, a port search)
// holds FTroca for its whole length, so requests from the HTTP threads, the monitors and the
// component's own monitoring never interleave on the wire. Webhook notifications are sent after
// FTroca is released, so a slow endpoint never holds up the scale.
// The scale's lock, which a reading may wait on for a limited time. Made of a mutex and a
// condition variable rather than std::timed_mutex: its timed lock is a call that
// ThreadSanitizer does not follow, so every later unlock would read as a fault.
class TravaComPrazo {
 public:
  void lock();
  void unlock();
  bool try_lock_for(std::chrono::milliseconds espera);

 private:
  std::mutex mutex_;
  std::condition_variable livre_;
  bool ocupada_ = false;
};

// How ConectarBalanca opens the scale; each option is off unless named.
struct OpcoesConexao {
  bool Reconecta = false;        // an open scale is closed and opened again with the settings
  bool ConsisteConexao = false;  // one read after opening confirms that the scale answers
  bool ignoraLogErro = false;    // a failure to open is not logged (the watchdog's later passes)
  bool avisaAPI = false;         // the webhook hears of the connection's outcome
};

class TBalancaService {
 public:
  explicit TBalancaService(ContextoServico& contexto, SaidasDaBalanca saidas = {});
  ~TBalancaService();
  TBalancaService(const TBalancaService&) = delete;
  TBalancaService& operator=(const TBalancaService&) = delete;

  bool ConectarBalanca(const OpcoesConexao& opcoes);
  bool DesconectarBalanca();
  bool BalancaAtivo();
  void AtualizarNomeLog();
  // `desistencia`, once asked, ends the read before its next attempt or pause: a read no one
  // waits for any more gives the scale back to the others. One that ends before any attempt
  // changes nothing (connection, occupancy, the live stream).
  double LerPeso(const std::string& ClassNameGet, bool IgnoredLog,
                 std::stop_token desistencia = {});
  double LerPesoMonitora(const std::string& ClassNameGet, bool IgnoredLog);
  // A weight request as LerPeso makes it, with the bytes of the last exchange it had with the
  // scale, taken under the same lock so no other exchange comes between.
  struct PesoComTroca {
    double Peso;
    std::string Enviado;
    std::string Recebido;
  };
  PesoComTroca LerPesoComTroca(std::stop_token desistencia = {});
  bool TestarPortaBalanca();
  // One attempt, no pause: the scale is opened when it is not, read once, and closed again when
  // it gave no reading. Nothing when another exchange keeps the scale longer than `espera`.
  std::optional<Leitura> LerLeitura(std::chrono::milliseconds espera);
  // One read for the live stream, on an open scale only (the watchdog opens it): one attempt,
  // no pause. Nothing when the scale is closed or the read missed; after QtdTentativasLeituraErro
  // misses in a row, the no-reading code, and the scale is closed as a weight request would.
  std::optional<double> LerPesoEventos();
  // A price per kilogram (ten-thousandths) or an operator command, as one exchange under FTroca,
  // so it never interleaves with a read. The scale is opened first when it is not; the model's
  // registry row decides whether it takes the price or the commands.
  ResultadoEnvio EnviarPrecoKg(std::int64_t aValor);
  ResultadoEnvio EnviarComando(ComandoOperador comando);

  TTvxBAL& Balanca() { return *FBalanca; }

 private:
  // Status messages to send once FTroca is released.
  using Avisos = std::vector<std::string>;

  bool ConectarTravado(const OpcoesConexao& opcoes, Avisos& avisos);
  // The component set up from the settings: model, line, port, monitoring, log.
  void PrepararComponente(const TConfigBalanca& config);
  // The outcome of an opening: status, log, metrics and the news for the webhook.
  bool RegistrarConexao(const OpcoesConexao& opcoes, Avisos& avisos);
  void RegistrarFalhaAoAbrir(const std::string& erro, const OpcoesConexao& opcoes, Avisos& avisos);
  bool DesconectarTravado();
  void AtualizarNomeLogTravado();

  // What the log hears of a read: nothing, its errors only, or each attempt and the outcome.
  enum class RelatoLeitura { Nenhum, Erros, Completo };
  // How one caller reads the scale. The read loop is one; its callers differ only in this.
  struct PoliticaLeitura {
    std::string classe{};  // the caller, as the log lines name it
    RelatoLeitura relato = RelatoLeitura::Nenhum;
    bool tentativaUnica = false;        // else QtdTentativasLeituraErro attempts
    bool abreBalanca = true;            // a closed scale is opened before each attempt
    bool exigeBalancaAberta = false;    // a closed scale is not read at all
    bool suspendeMonitoramento = true;  // the component's own monitoring waits for the read
    bool pausaAposFalha = true;         // IntervaloTentativasLeitura after a failed attempt
    bool confirmaZero = false;          // a zero needs the terminator and repeated answers
    bool registraOcupacao = true;
    // Misses in a row, across calls, before the scale counts as lost (the live stream's reads).
    bool toleraFalhasSeguidas = false;
  };
  double LerPesoTravado(const std::string& ClassNameGet, bool IgnoredLog,
                        const std::stop_token& desistencia);
  // The read loop, under FTroca. Nothing when the policy's scale is closed, or a tolerated miss;
  // otherwise the reading, told to the hub, with the scale closed when it gave none.
  std::optional<Leitura> LerTravado(const PoliticaLeitura& politica,
                                    const std::stop_token& desistencia = {});
  // The zero of a reading that repeats: the answer carries the configured terminator and stays
  // the same over QtdConsistirPesoZeroMonitor more reads; otherwise the unstable code.
  double ConfirmarZero(const TConfigBalanca& config, bool& esperou);
  bool SuspenderMonitoramento();
  // The read's end: the hub hears it, the occupancy is recorded (or a scale that gave no reading
  // is closed) and the component's monitoring is put back as it was.
  std::optional<Leitura> ConcluirLeitura(const PoliticaLeitura& politica,
                                         const TConfigBalanca& config, double resultado,
                                         bool monitorava);
  // One weight request to the scale, timed and counted for the metrics.
  double LerDaBalanca(int MillisecTimeOut);
  // A zero whose answer lacks the configured terminator: counted, and logged once per
  // terminator and last character, naming the character and the key to set.
  void AvisarZeroSemTerminador(const std::string& terminadorConfigurado);
  bool ProcurarPortaBalanca();
  // `enviar` runs on the open scale and tells whether the scale took it; `oQue` names it in the
  // log and in the errors.
  ResultadoEnvio EnviarAoOperador(const std::string& oQue, bool Capacidades::*capacidade,
                                  const std::function<bool()>& enviar);
  void ConfigurarEventoLePeso();
  void AoLerPeso(double Peso, const std::string& Resposta);
  void Pausar() const;
  // The same pause, ended early once `desistencia` is asked.
  void Pausar(const std::stop_token& desistencia) const;
  void EnviarAvisos(const Avisos& avisos) const;

  ContextoServico& contexto_;
  const SaidasDaBalanca FSaidas;
  TravaComPrazo FTroca;
  std::atomic<bool> FEncerrando{false};
  std::atomic<int> FLeiturasEmCurso{0};
  int FFalhasEventos = 0;
  // The terminator and the answer's last character of the unconfirmed zero last logged: the
  // log says it once, not on every pass of the monitor.
  std::string FZeroSemTerminadorAvisado;
  // Last, so it goes first: its timer thread, which may be inside AoLerPeso, is joined while
  // the members above still exist.
  std::unique_ptr<TTvxBAL> FBalanca;
};

}  // namespace tarvex
