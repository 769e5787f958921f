#pragma once

#include <chrono>

namespace tarvex {

// Deletes the "*.log" files directly in DirLogs whose creation lies more than
// PeriodoArmazenamentoLog whole days before `agora`.
void LimparLogsAntigos(std::chrono::system_clock::time_point agora);

// The watchdog's daily job: the old logs go once a day, at the first pass and every 24 h after.
class RetencaoLogs {
 public:
  void Passar(std::chrono::system_clock::time_point agora);

 private:
  std::chrono::system_clock::time_point ultimaLimpeza_{};
};

}  // namespace tarvex
