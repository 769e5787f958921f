#pragma once

#include <cstdint>
#include <optional>

namespace tarvex {

// The process's own figures as the system keeps them, read at each scrape.
struct FigurasProcesso {
  // Since the Unix epoch.
  double inicioSegundos = 0;
  double cpuSegundos = 0;
  std::uint64_t memoriaResidenteBytes = 0;
  std::uint64_t memoriaVirtualBytes = 0;
  std::uint64_t arquivosAbertos = 0;
  std::uint64_t maximoArquivos = 0;
};

// Nothing when the system does not tell them.
std::optional<FigurasProcesso> FigurasDoProcesso();

}  // namespace tarvex
