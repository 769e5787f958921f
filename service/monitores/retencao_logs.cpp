/*
 * Deletes the service's old .log files, with RetencaoLogs limiting the work to once per 24 hours
 * of the watchdog's passes.
 */
#include "service/monitores/retencao_logs.h"

#include <filesystem>
#include <system_error>

#include "base/arquivos_sistema.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"

namespace tarvex {

void LimparLogsAntigos(const ContextoServico& contexto,
                       std::chrono::system_clock::time_point agora) {
  GravarLog(contexto, "TMonitorBalancaThread.LimparLogsAntigos - Verificado");
  std::error_code erro;
  // Filesystem errors land in erro instead of throwing, so a missing folder just ends the call.
  if (!std::filesystem::is_directory(contexto.DirLogs, erro)) return;
  const int periodo = contexto.ConfigService.Copia().PeriodoArmazenamentoLog;
  for (const auto& entrada : std::filesystem::directory_iterator(contexto.DirLogs, erro)) {
    if (!entrada.is_regular_file(erro) || entrada.path().extension() != ".log") continue;
    auto criacao = CriacaoDoArquivo(entrada.path());
    if (!criacao) continue;
    // Floored to whole days and kept while not above the period. With a period of 7, a file 7 days
    // and 20 hours old stays.
    auto idade = std::chrono::floor<std::chrono::days>(agora - *criacao);
    if (idade.count() <= periodo) continue;
    if (std::filesystem::remove(entrada.path(), erro))
      GravarLog(contexto, "Log apagado: " + entrada.path().filename().string());
  }
}

void RetencaoLogs::Passar(std::chrono::system_clock::time_point agora) {
  // A clock set backwards gives a negative difference, which waits until 24 hours past the last
  // cleaning are reached again.
  if (agora - ultimaLimpeza_ < std::chrono::hours(24)) return;
  LimparLogsAntigos(contexto_, agora);
  ultimaLimpeza_ = agora;
}

}  // namespace tarvex
