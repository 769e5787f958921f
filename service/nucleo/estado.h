#pragma once

#include <atomic>
#include <string>

#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// The process's context under the names the parts not yet handed one still use.
extern std::string& DirExe;
extern std::string& DirLogs;
extern std::string& ArqConfigINI;
extern std::string& NomeServico;
extern std::string& DirConfigurado;

extern std::atomic<bool>& ServicoPausado;
extern std::atomic<bool>& LeituraEmAndamento;
extern std::atomic<int>& PortaServRun;
extern std::atomic<bool>& PortaServAlterada;

}  // namespace tarvex
