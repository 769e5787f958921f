#pragma once

#include <chrono>

#include "service/nucleo/contexto.h"

namespace tarvex {

// Deletes the "*.log" files directly in DirLogs whose creation lies more than
// PeriodoArmazenamentoLog whole days before `agora`.
void LimparLogsAntigos(const ContextoServico& contexto,
                       std::chrono::system_clock::time_point agora);

// The watchdog's daily job: the old logs go once a day, at the first pass and every 24 h after.
class RetencaoLogs {
 public:
  explicit RetencaoLogs(const ContextoServico& contexto) : contexto_(contexto) {}
  void Passar(std::chrono::system_clock::time_point agora);

 private:
  const ContextoServico& contexto_;
  std::chrono::system_clock::time_point ultimaLimpeza_{};
};

}  // namespace tarvex
