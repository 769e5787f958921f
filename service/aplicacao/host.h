#pragma once

#include <string>

#include "service/aplicacao/servico_tarvex.h"

namespace tarvex {

// The host around the start-up and shut-down sequences: the service in the foreground, and its
// registration with the system: the systemd unit TarvexService.service on Linux, the service
// TarvexService of the service control manager on Windows.
inline constexpr const char* kNomeUnidade = "TarvexService";
inline constexpr const char* kDescricaoProduto =
    "Tarvex - liga a balança ao sistema: peso pela API HTTP, webhook e logs diários";

struct OpcoesHost {
  std::string executavel;  // absolute path of this program
  std::string pasta;       // folder of config.ini and Logs, as --dir gives it (may be empty)
  bool silencioso = false;
};

// The system user the installed service runs as, in the group that may open serial ports, as
// the packaged instances do.
inline constexpr const char* kUsuarioServico = "tarvex";

// The unit file for the executable and its folder: the service runs as kUsuarioServico in the
// same sandbox as the packaged unit, with only its folder writable.
std::string TextoUnidadeSystemd(const std::string& executavel, const std::string& pasta);

// Why the sandboxed service could not use this path (program or folder), or empty when it can:
// the sandbox hides /home, /root and the temporary folders and keeps the system's own read-only.
std::string MotivoCaminhoImproprio(const std::string& caminho);

// Write, enable and start the unit (installing also starts the service), or stop, disable and
// remove it. Installing creates the user when missing and gives the folder to its group. Without
// a running systemd, the right to write the unit, or paths the service could use, they change
// nothing and return a non-zero code with a clear message.
int InstalarServico(const OpcoesHost& opcoes);
int DesinstalarServico(const OpcoesHost& opcoes);

// The handlers of the service's start, stop, pause and continue requests, the same under both
// hosts. The start and the stop say whether they succeeded; a failed stop leaves the service
// running.
bool ServiceStart(ServicoTarvex& servico);
bool ServiceStop(ServicoTarvex& servico);
void ServicePause(ServicoTarvex& servico);
void ServiceContinue(ServicoTarvex& servico);
// Re-reads config.ini and applies it, as "/paramupdate" does; a failure is logged and the service
// goes on with what it had.
void ServiceReload(ServicoTarvex& servico);

// The command line's help, for --help.
void MostrarAjuda();

// The lines of the help that differ between the systems' hosts.
struct AjudaDoSistema {
  const char* programa;
  const char* instalar;
  const char* desinstalar;
  const char* execucao;
};
extern const AjudaDoSistema kAjudaDoSistema;

// Opens `endereco` in the user's browser: Windows' default browser. A Linux machine of the
// service has no desktop to open it on: the caller's printed address is all it gets.
bool AbrirNoNavegador(const std::string& endereco);

// What the process sets for itself before the start: memory and file limits.
void PrepararProcesso();

// Ends the process at once with `codigo`, running no destructor or exit handler of the program
// or of the system's libraries: for a failure after which the service cannot stop in order.
[[noreturn]] void EncerrarProcessoJa(int codigo);

// Runs `servico` until it is stopped; returns the process exit code. On Linux in the
// foreground until SIGTERM or SIGINT, SIGUSR1 pausing the monitors and SIGUSR2 letting them go
// on. On Windows under the service control manager (stop, pause, continue), or, started from a
// console, in the foreground until Ctrl-C.
int ExecutarServico(ServicoTarvex& servico);

}  // namespace tarvex
