// The process's figures as Windows keeps them.
#include <windows.h>

// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include "service/nucleo/metricas_processo.h"

namespace tarvex {
namespace {

// 100 ns intervals.
double Segundos(const FILETIME& t) {
  return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                             t.dwLowDateTime) /
         1e7;
}

}  // namespace

std::optional<FigurasProcesso> FigurasDoProcesso() {
  HANDLE processo = ::GetCurrentProcess();
  FILETIME criacao, fim, nucleo, usuario;
  if (!::GetProcessTimes(processo, &criacao, &fim, &nucleo, &usuario)) return std::nullopt;
  FigurasProcesso f;
  // Counted from 1601; the Unix epoch is 11644473600 s later.
  f.inicioSegundos = Segundos(criacao) - 11644473600.0;
  f.cpuSegundos = Segundos(nucleo) + Segundos(usuario);
  PROCESS_MEMORY_COUNTERS_EX memoria{};
  if (::GetProcessMemoryInfo(processo, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memoria),
                             sizeof memoria)) {
    f.memoriaResidenteBytes = memoria.WorkingSetSize;
    f.memoriaVirtualBytes = memoria.PrivateUsage;
  }
  DWORD objetos = 0;
  if (::GetProcessHandleCount(processo, &objetos)) f.arquivosAbertos = objetos;
  // A process may hold about 16 million handles.
  f.maximoArquivos = 16u * 1024u * 1024u;
  return f;
}

}  // namespace tarvex
