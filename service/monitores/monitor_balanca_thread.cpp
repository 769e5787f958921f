/*
 * Housekeeping thread for the scale. Every IntervaloVerificaBalanca, when neither it nor the
 * service is paused, it runs one pass inside a try block and brackets it with MarcarInicioPasse
 * and MarcarFimPasse. Each pass reconnects an inactive configured scale or periodically
 * check-reads an active idle one. It then refreshes the scale's log name, hands the clock to
 * RetencaoLogs and finally runs the optional task given at construction.
 */
#include "service/monitores/monitor_balanca_thread.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "base/arquivos_sistema.h"
#include "base/conversoes.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/notificacao_systemd.h"
#include "service/nucleo/textos.h"

namespace tarvex {

namespace {

using Relogio = std::chrono::system_clock;

}  // namespace

TMonitorBalancaThread::TMonitorBalancaThread(ContextoServico& contexto,
                                             const Global<TBalancaService>& balanca,
                                             std::function<void()> tarefaDoPasse)
    : contexto_(contexto),
      balanca_(balanca),
      FTarefaDoPasse(std::move(tarefaDoPasse)),
      FRetencao(contexto) {}

TMonitorBalancaThread::~TMonitorBalancaThread() {
  GravarLog(contexto_, "TMonitorBalancaThread - Destroy");
  Terminar();
}

void TMonitorBalancaThread::Pause() {
  FPaused = true;
  GravarLog(contexto_, "TMonitorBalancaThread - Pause");
}

void TMonitorBalancaThread::Continue() {
  FPaused = false;
  GravarLog(contexto_, "TMonitorBalancaThread - Continue");
}

void TMonitorBalancaThread::AoIniciar() {
  GravarLog(contexto_, "TMonitorBalancaThread - Iniciado");
}

void TMonitorBalancaThread::Execute() {
  // Reset on each run, so a restarted thread begins unpaused and logs its first connection
  // failure.
  FPaused = false;
  silencioso_ = false;
  while (Dormir(contexto_.ConfigService.Copia().IntervaloVerificaBalanca)) {
    if (FPaused || contexto_.ServicoPausado) continue;
    // A pass that fails is logged and the next one goes on: the watchdog never dies.
    MarcarInicioPasse();
    try {
      Passar();
    } catch (const std::exception& erro) {
      GravarLog(contexto_, std::string("Erro na TMonitorBalancaThread: ") + erro.what());
    }
    MarcarFimPasse();
  }
}

void TMonitorBalancaThread::Passar() {
  auto balanca = balanca_.Obter();
  if (!balanca) return;
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  // Counts passes since the last connect attempt or check read; both reset it.
  ++passesSemLeitura_;
  if (!balanca->BalancaAtivo()) {
    // A connection is attempted only with a chosen model and a non-blank port.
    if (config.Modelo > 0 && !Aparar(config.Porta).empty()) {
      passesSemLeitura_ = 0;
      balanca->ConectarBalanca(
          {.ConsisteConexao = true, .ignoraLogErro = silencioso_, .avisaAPI = true});
      // After a failure, later attempts stay quiet until a check read clears the flag, so a scale
      // that stays off logs once.
      silencioso_ = !balanca->BalancaAtivo();
    }
  } else if (!MonitoramentoManualConfigurado(contexto_) &&
             passesSemLeitura_ >= kPassesEntreLeiturasDeVerificacao) {
    // An idle scale that died is only noticed by a read: a -9 closes it for the next pass.
    passesSemLeitura_ = 0;
    // Cleared so that, if this read finds the scale dead, the next reconnect logs its error.
    silencioso_ = false;
    balanca->LerPeso("TMonitorBalancaThread", true);
  }
  balanca->AtualizarNomeLog();
  // Called every pass; RetencaoLogs itself limits the cleaning to once per 24 hours.
  FRetencao.Passar(Relogio::now());
  // An empty task is skipped.
  if (FTarefaDoPasse) FTarefaDoPasse();
}

}  // namespace tarvex
