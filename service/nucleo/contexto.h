#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "base/configuracao.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/metricas.h"

namespace tarvex {

class CentralLeituras;

// Who holds the service paused; ServicoPausado is derived from it (see pausa.h).
struct DonosDaPausa {
  std::mutex mutex;
  bool operador = false;
  int salvamentos = 0;
};

// What one running service knows at run time: made once at start-up and handed by reference to
// every part that reads it, so two services can live in one process, each with its own folder,
// settings and flags.
struct ContextoServico {
  // Paths and the service name: set once by DefinirCaminhos, before any other thread exists.
  std::string DirExe;
  std::string DirLogs;
  std::string ArqConfigINI;
  std::string NomeServico;
  // The folder that `--dir` names; empty means the executable's folder.
  std::string DirConfigurado;

  // The service log, in DirLogs, made once the settings are read; destroyed last, so every
  // other member may still log while it goes.
  Global<TLogger> LogServico;
  std::atomic<TLogDestination> DestinoLog{ldNone};

  std::atomic<bool> ServicoPausado{false};
  std::atomic<bool> LeituraEmAndamento{false};
  std::atomic<int> PortaServRun{0};
  std::atomic<bool> PortaServAlterada{false};
  DonosDaPausa Pausa;

  Compartilhado<TConfigService> ConfigService;
  Compartilhado<TConfigBalanca> ConfigBalanca;
  Compartilhado<TConfigWebHook> ConfigWebHook;
  Compartilhado<TConfigMqtt> ConfigMqtt;

  // The hub of readings, made at start before the scale service (see central_leituras.h).
  Global<CentralLeituras> Central;
  // The service's one set of counters.
  Metricas MetricasDoServico;
};

// The context of the service this process runs, for the parts not yet handed one of their own.
ContextoServico& ContextoDoProcesso();

}  // namespace tarvex
