#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

// How the webhook client waits. The defaults are the service's; tests shorten them.
struct OpcoesClienteWebhook {
  // After each failed attempt when more than one attempt is allowed.
  std::chrono::milliseconds pausaEntreTentativas{1000};
  // Longest wait for the connection to the endpoint, its TLS handshake included.
  std::chrono::milliseconds limiteConexao{5000};
  // Longest time one attempt may take, from its start to the last byte of the answer.
  std::chrono::milliseconds limiteTroca{15000};
  // A PEM file of the certificates trusted for https; empty means the system's store.
  std::string certificadosConfiaveis;
};

// What the application does once a section is on disk, so that the running service follows it
// (the report, the publisher, the manual monitor). Wired at start-up; a section with nothing
// wired is only written.
struct AplicacaoDoSalvamento {
  std::function<void()> Balanca;
  std::function<void()> WebHook;
  std::function<void()> Mqtt;
  std::function<void()> Service;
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
  // Two saves at once would each read config.ini and the last rename would drop the other's
  // section: every read-change-write of the file holds this.
  std::mutex ArquivoConfig;
  Compartilhado<AplicacaoDoSalvamento> AposSalvar;
  Compartilhado<OpcoesClienteWebhook> OpcoesWebhook;

  // The hub of readings, made at start before the scale service (see central_leituras.h).
  Global<CentralLeituras> Central;
  // The service's one set of counters.
  Metricas MetricasDoServico;
};

}  // namespace tarvex
