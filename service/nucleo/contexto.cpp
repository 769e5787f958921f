/*
 * Keeps one ContextoServico for the whole process, made on first use inside ContextoDoProcesso,
 * and binds the global names that estado.h and other headers declare as references to its members,
 * so code written either way reads and writes the same storage.
 */
#include "service/nucleo/contexto.h"

#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"

namespace tarvex {

// A function-local static is built on the first call, so a reference bound from another file's
// static initialisation still finds it constructed; it lives until the process ends.
ContextoServico& ContextoDoProcesso() {
  static ContextoServico contexto;
  return contexto;
}

// Each reference is bound once, at static initialisation, to the context's own member: assigning
// DirExe assigns ContextoDoProcesso().DirExe.
std::string& DirExe = ContextoDoProcesso().DirExe;
std::string& DirLogs = ContextoDoProcesso().DirLogs;
std::string& ArqConfigINI = ContextoDoProcesso().ArqConfigINI;
std::string& NomeServico = ContextoDoProcesso().NomeServico;
std::string& DirConfigurado = ContextoDoProcesso().DirConfigurado;
std::atomic<bool>& ServicoPausado = ContextoDoProcesso().ServicoPausado;
std::atomic<bool>& LeituraEmAndamento = ContextoDoProcesso().LeituraEmAndamento;
std::atomic<int>& PortaServRun = ContextoDoProcesso().PortaServRun;
std::atomic<bool>& PortaServAlterada = ContextoDoProcesso().PortaServAlterada;
Compartilhado<TConfigService>& ConfigService = ContextoDoProcesso().ConfigService;
Compartilhado<TConfigBalanca>& ConfigBalanca = ContextoDoProcesso().ConfigBalanca;
Compartilhado<TConfigWebHook>& ConfigWebHook = ContextoDoProcesso().ConfigWebHook;
Compartilhado<TConfigMqtt>& ConfigMqtt = ContextoDoProcesso().ConfigMqtt;
Global<TLogger>& LogServico = ContextoDoProcesso().LogServico;
std::atomic<TLogDestination>& DestinoLog = ContextoDoProcesso().DestinoLog;

}  // namespace tarvex
