/*
 * Process-wide service log. LogServico holds one TLogger that writes timestamped lines either to a
 * per-day file or to the console, or drops them, depending on its atomic destination. DestinoLog
 * mirrors the destination chosen from AtivarLog. This lets AtualizarDestinoLog touch the logger
 * only when that setting actually changes. The free functions do nothing until CriarLogger has
 * defined a logger.
 */
#include "service/logger.h"

#include <cstdio>
#include <iostream>

#include "base/conversoes.h"
#include "base/regional.h"
#include "service/config.h"
#include "service/estado.h"

namespace tarvex {

Global<TLogger> LogServico;
std::atomic<TLogDestination> DestinoLog{ldNone};

TLogger::TLogger(TLogDestination destino, std::string pastaLog, std::string webhookURL)
    : FLogDestination(destino),
      FLogFilePath(std::move(pastaLog)),
      FWebhookURL(std::move(webhookURL)) {}

void TLogger::AlterarParametros(TLogDestination destino) {
  FLogDestination = destino;
}

std::string FormatarLinhaLog(const std::string& mensagem) {
  return FormatarDataHora("dd-mm-yy hh:nn:ss", Agora(), RegionalAtual()) + " - " + mensagem;
}

void TLogger::Log(const std::string& mensagem) {
  switch (FLogDestination.load()) {
    case ldFile:
      LogToFile(FormatarLinhaLog(mensagem));
      break;
    case ldConsole:
      LogToConsole(FormatarLinhaLog(mensagem));
      break;
    case ldWebhook:
      LogToWebhook(FormatarLinhaLog(mensagem));
      break;
    case ldNone:
      break;
  }
}

// No separator is inserted, so FLogFilePath must already end with one. The date part changes at
// midnight, which starts a new file.
std::string TLogger::ArquivoDoDia() const {
  return FLogFilePath + FormatarDataHora("yyyymmdd", Agora(), RegionalAtual()) + "_Servico.log";
}

void TLogger::LogToFile(const std::string& linha) {
  // Each line gets CRLF and is appended by FGravador to the file for the moment of writing.
  FGravador.Anexar(ArquivoDoDia(), linha + "\r\n");
}

void TLogger::LogToConsole(const std::string& linha) {
  // Serialises console output so lines from different threads do not interleave.
  std::lock_guard trava(FEscrita);
  std::cout << linha << std::endl;
}

void TLogger::LogToWebhook(const std::string&) {}

// The old logger is taken out before the new one is set. The new one starts with the destination
// computed from the current AtivarLog.
void CriarLogger() {
  DestinoLog = ConfigService.Copia().AtivarLog ? ldFile : ldNone;
  LogServico.Retirar();
  LogServico.Definir(std::make_shared<TLogger>(DestinoLog.load(), DirLogs, std::string()));
}

void AtualizarDestinoLog() {
  auto logger = LogServico.Obter();
  if (!logger) return;
  TLogDestination desejado = ConfigService.Copia().AtivarLog ? ldFile : ldNone;
  // The exchange stores the wanted value and returns the old one. For example, if AtivarLog was
  // just turned on while DestinoLog held ldNone, ldNone differs from ldFile, so the logger is
  // switched.
  if (DestinoLog.exchange(desejado) == desejado) return;
  logger->AlterarParametros(desejado);
}

// Silently drops the message when no logger has been created yet.
void GravarLog(const std::string& mensagem) {
  if (auto logger = LogServico.Obter()) logger->Log(mensagem);
}

void DescarregarLog() {
  if (auto logger = LogServico.Obter()) logger->Descarregar();
}

}  // namespace tarvex
