/*
 * Housekeeping thread for the scale. It sleeps IntervaloVerificaBalanca between passes and skips
 * passes while paused or while the service is paused. Each pass reconnects a configured but
 * inactive scale, or every kPassesEntreLeiturasDeVerificacao passes reads an active one so a dead
 * link is found. It also keeps the scale's log name current, deletes old logs once every 24 hours
 * and rechecks the server port after it changed. Pause and Continue only flip a flag that the loop
 * reads.
 */
#include "service/monitor_balanca_thread.h"

#include <filesystem>
#include <optional>

#include "base/arquivos_sistema.h"
#include "base/conversoes.h"
#include "service/balanca.h"
#include "service/config.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"
#include "service/notificacao_systemd.h"
#include "service/server_initializer.h"

namespace tarvex {
namespace {

using Relogio = std::chrono::system_clock;

}  // namespace

TMonitorBalancaThread::~TMonitorBalancaThread() {
  GravarLog("TMonitorBalancaThread - Destroy");
  Terminar();
}

void TMonitorBalancaThread::Pause() {
  FPaused = true;
  GravarLog("TMonitorBalancaThread - Pause");
}

void TMonitorBalancaThread::Continue() {
  FPaused = false;
  GravarLog("TMonitorBalancaThread - Continue");
}

void TMonitorBalancaThread::Execute() {
  GravarLog("TMonitorBalancaThread - Iniciado");
  FPaused = false;
  silencioso_ = false;
  // The sleep comes first, so the first pass runs one interval after start. The loop ends when
  // Dormir reports a stop.
  while (Dormir(ConfigService.Copia().IntervaloVerificaBalanca)) {
    // Skipped passes do not advance passesSemLeitura_.
    if (FPaused || ServicoPausado) continue;
    // A pass that fails is logged and the next one goes on: the watchdog never dies.
    MarcarInicioPasse();
    try {
      Passar();
    } catch (const std::exception& erro) {
      GravarLog(std::string("Erro na TMonitorBalancaThread: ") + erro.what());
    }
    MarcarFimPasse();
  }
}

void TMonitorBalancaThread::Passar() {
  auto balanca = BalancaService.Obter();
  if (!balanca) return;
  const TConfigBalanca config = ConfigBalanca.Copia();
  // Counts passes since the last connect attempt or check read; both of those reset it.
  ++passesSemLeitura_;
  if (!balanca->BalancaAtivo()) {
    // A connection is attempted only when a model is chosen and the port is not blank.
    if (config.Modelo > 0 && !Aparar(config.Porta).empty()) {
      passesSemLeitura_ = 0;
      balanca->ConectarBalanca(
          {.ConsisteConexao = true, .ignoraLogErro = silencioso_, .avisaAPI = true});
      // After a failed attempt, later attempts run with ignoraLogErro. A scale that stays off
      // therefore logs its failure once, not every pass.
      silencioso_ = !balanca->BalancaAtivo();
    }
  } else if (!MonitoramentoManualConfigurado() &&
             passesSemLeitura_ >= kPassesEntreLeiturasDeVerificacao) {
    // An idle scale that died is only noticed by a read: a -9 closes it for the next pass.
    passesSemLeitura_ = 0;
    // Cleared so that, if this check read finds the scale dead, the first reconnect attempt logs
    // its error.
    silencioso_ = false;
    balanca->LerPeso("TMonitorBalancaThread", true);
  }
  balanca->AtualizarNomeLog();
  auto agora = Relogio::now();
  // Measured on the system clock, so a clock moved backwards delays the next cleaning.
  if (agora - UltimaLimpezaLogs >= std::chrono::hours(24)) {
    LimparLogsAntigos(agora);
    UltimaLimpezaLogs = agora;
  }
  if (PortaServAlterada) VerificarPortaServidor();
}

// Filesystem errors go into erro instead of throwing. A missing log folder, or a file without a
// known creation time, means nothing is deleted.
void TMonitorBalancaThread::LimparLogsAntigos(Relogio::time_point agora) {
  GravarLog("TMonitorBalancaThread.LimparLogsAntigos - Verificado");
  std::error_code erro;
  if (!std::filesystem::is_directory(DirLogs, erro)) return;
  const int periodo = ConfigService.Copia().PeriodoArmazenamentoLog;
  for (const auto& entrada : std::filesystem::directory_iterator(DirLogs, erro)) {
    if (!entrada.is_regular_file(erro) || entrada.path().extension() != ".log") continue;
    auto criacao = CriacaoDoArquivo(entrada.path());
    if (!criacao) continue;
    // Age is floored to whole days and a file goes only when it is strictly older than the period.
    // With a period of 30, a file 30 days and 23 hours old stays, and one 31 days old is removed.
    auto idade = std::chrono::floor<std::chrono::days>(agora - *criacao);
    if (idade.count() <= periodo) continue;
    if (std::filesystem::remove(entrada.path(), erro))
      GravarLog("Log apagado: " + entrada.path().filename().string());
  }
}

}  // namespace tarvex
