#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/gravador_log.h"
#include "service/nucleo/compartilhado.h"

namespace tarvex {

enum TLogDestination { ldNone = 0, ldFile = 1, ldConsole = 2, ldWebhook = 3 };

class TLogger {
 public:
  TLogger(TLogDestination destino, std::string pastaLog, std::string webhookURL);

  void AlterarParametros(TLogDestination destino);
  // Never fails for its caller, nor waits on the disk: the file's lines are appended by a writer
  // thread. A line that cannot be written is lost.
  void Log(const std::string& mensagem);
  // Lines already stamped, written one after another with no other thread's line between them.
  void LogLinhas(const std::vector<std::string>& linhas);
  // Returns once the lines logged so far are in the file.
  void Descarregar() { FGravador.Descarregar(); }

  // The day's file that a line written now goes to.
  std::string ArquivoDoDia() const;

 private:
  void LogToFile(const std::vector<std::string>& linhas);
  void LogToConsole(const std::vector<std::string>& linhas);

  std::atomic<TLogDestination> FLogDestination;
  const std::string FLogFilePath;
  const std::string FWebhookURL;
  // Console lines from every thread go out one at a time.
  std::mutex FEscrita;
  // Last, so it goes first: the lines still queued are written before the rest of the logger goes.
  GravadorDeLog FGravador;
};

struct ContextoServico;

void CriarLogger(ContextoServico& contexto);
void AtualizarDestinoLog(ContextoServico& contexto);
void GravarLog(const ContextoServico& contexto, const std::string& mensagem);

// While one is open, what this thread logs is held and written as one block when the outermost
// closes: a framed message or the report is never cut by a line of the monitors or the stream.
class BlocoDeLog {
 public:
  explicit BlocoDeLog(const ContextoServico& contexto);
  ~BlocoDeLog();
  BlocoDeLog(const BlocoDeLog&) = delete;
  BlocoDeLog& operator=(const BlocoDeLog&) = delete;

  // Keeps the message in this thread's open block for `contexto`'s log; false when the thread
  // has none open for it.
  static bool Reter(const ContextoServico& contexto, const std::string& mensagem);

 private:
  const ContextoServico& contexto_;
  // Only the outermost block of a thread holds lines and writes them.
  const bool externo_;
  std::vector<std::string> linhas_;
};
// Returns once the service log's lines logged so far are in its file (before the process ends
// at once, or a reader looks at the file).
void DescarregarLog(const ContextoServico& contexto);

// "dd-mm-yy hh:nn:ss - " + mensagem, stamped now.
std::string FormatarLinhaLog(const std::string& mensagem);

}  // namespace tarvex
