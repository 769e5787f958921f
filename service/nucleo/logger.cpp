/*
 * Writes the service log. TLogger stamps each message and sends lines to the file writer or the
 * console, by its current destination. The free functions create the logger from the settings,
 * switch its destination, and route each message into the calling thread's open BlocoDeLog or
 * straight to the logger. A block's lines reach LogLinhas together when the outermost block is
 * destroyed.
 */
#include "service/nucleo/logger.h"

#include <cstdio>
#include <iostream>

#include "base/conversoes.h"
#include "base/regional.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

TLogger::TLogger(TLogDestination destino, std::string pastaLog, std::string webhookURL)
    : FLogDestination(destino),
      FLogFilePath(std::move(pastaLog)),
      FWebhookURL(std::move(webhookURL)) {}

void TLogger::AlterarParametros(TLogDestination destino) {
  FLogDestination = destino;
}

// A message is one line whatever it holds: a value a client sent (a URL with CR LF) cannot
// write a line of its own into the log.
std::string FormatarLinhaLog(const std::string& mensagem) {
  return FormatarDataHora("dd-mm-yy hh:nn:ss", Agora(), RegionalAtual()) + " - " +
         EscaparControles(mensagem);
}

void TLogger::Log(const std::string& mensagem) {
  // Checked before any date is formatted, so a disabled log costs nothing; LogLinhas reads the
  // destination again, as it may change in between.
  if (FLogDestination.load() == ldNone) return;
  LogLinhas({FormatarLinhaLog(mensagem)});
}

void TLogger::LogLinhas(const std::vector<std::string>& linhas) {
  // An empty batch, such as a block that held nothing, touches no file.
  if (linhas.empty()) return;
  switch (FLogDestination.load()) {
    // Only the file and the console write; the other destinations drop the lines.
    case ldFile:
      LogToFile(linhas);
      break;
    case ldConsole:
      LogToConsole(linhas);
      break;
    case ldWebhook:
    case ldNone:
      break;
  }
}

std::string TLogger::ArquivoDoDia() const {
  // The date is taken at each write, so lines after midnight go to the next day's file, named
  // FLogFilePath + yyyymmdd + "_Servico.log".
  return FLogFilePath + FormatarDataHora("yyyymmdd", Agora(), RegionalAtual()) + "_Servico.log";
}

void TLogger::LogToFile(const std::vector<std::string>& linhas) {
  std::string texto;
  // The batch becomes one string with CR LF endings and one append, which keeps its lines together
  // in the file.
  for (const std::string& linha : linhas) texto += linha + "\r\n";
  FGravador.Anexar(ArquivoDoDia(), std::move(texto));
}

void TLogger::LogToConsole(const std::vector<std::string>& linhas) {
  // Held for the whole batch, so another thread's console lines cannot fall between these.
  std::lock_guard trava(FEscrita);
  for (const std::string& linha : linhas) std::cout << linha << '\n';
  std::cout.flush();
}

void CriarLogger(ContextoServico& contexto) {
  // AtivarLog chooses only between the file and nothing; DestinoLog keeps the choice for
  // AtualizarDestinoLog to compare against.
  contexto.DestinoLog = contexto.ConfigService.Copia().AtivarLog ? ldFile : ldNone;
  // The old logger is released before the new one is set; it is destroyed once no other thread
  // holds a reference.
  contexto.LogServico.Retirar();
  contexto.LogServico.Definir(
      std::make_shared<TLogger>(contexto.DestinoLog.load(), contexto.DirLogs, std::string()));
}

void AtualizarDestinoLog(ContextoServico& contexto) {
  auto logger = contexto.LogServico.Obter();
  if (!logger) return;
  TLogDestination desejado = contexto.ConfigService.Copia().AtivarLog ? ldFile : ldNone;
  // exchange stores the wanted destination and reports the previous one in a single step; when
  // they match, the logger is left alone.
  if (contexto.DestinoLog.exchange(desejado) == desejado) return;
  logger->AlterarParametros(desejado);
}

namespace {

// A plain pointer, so the thread's storage has nothing to destroy: a process that ends at once
// (std::_Exit) runs no destructor that could wait on a lock another thread held.
thread_local BlocoDeLog* blocoAberto = nullptr;

}  // namespace

// Only the first block opened on a thread is outermost and registers itself; a nested block finds
// blocoAberto already set.
BlocoDeLog::BlocoDeLog(const ContextoServico& contexto)
    : contexto_(contexto), externo_(blocoAberto == nullptr) {
  if (externo_) blocoAberto = this;
}

BlocoDeLog::~BlocoDeLog() {
  if (!externo_) return;
  // Cleared before writing, so anything logged on this thread from here on goes straight to the
  // logger.
  blocoAberto = nullptr;
  // With no logger at this moment the held lines are lost.
  if (auto logger = contexto_.LogServico.Obter()) logger->LogLinhas(linhas_);
}

bool BlocoDeLog::Reter(const ContextoServico& contexto, const std::string& mensagem) {
  // A block open for another context does not catch this context's messages; they go directly to
  // its own logger.
  if (!blocoAberto || &blocoAberto->contexto_ != &contexto) return false;
  // Stamped when logged, not when the block is written.
  blocoAberto->linhas_.push_back(FormatarLinhaLog(mensagem));
  return true;
}

void GravarLog(const ContextoServico& contexto, const std::string& mensagem) {
  if (BlocoDeLog::Reter(contexto, mensagem)) return;
  if (auto logger = contexto.LogServico.Obter()) logger->Log(mensagem);
}

void DescarregarLog(const ContextoServico& contexto) {
  if (auto logger = contexto.LogServico.Obter()) logger->Descarregar();
}

}  // namespace tarvex
