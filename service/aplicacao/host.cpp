/*
 * Turns the host's start, stop, pause, continue and reload requests into calls on ServicoTarvex,
 * logging each one. Start and stop catch any std::exception, log it and return false; reload logs
 * it and returns; pause and continue let exceptions through. Start runs the service, logs, tells
 * the init system it is ready and begins the heartbeat; stop undoes these in reverse order,
 * finalizing the service last.
 */
#include "service/aplicacao/host.h"

#include <cstdio>
#include <exception>
#include <string>

#include "base/conversoes.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/notificacao_systemd.h"
#include "service/nucleo/pausa.h"

namespace tarvex {

void MostrarAjuda() {
  const AjudaDoSistema& a = kAjudaDoSistema;
  // The program name fills both usage lines; the install, uninstall and run lines come from the
  // system's kAjudaDoSistema.
  std::printf(
      "Uso: %s [--dir PASTA] [--nome NOME] [INSTALL | UNINSTALL] [SILENT]\n"
      "       %s [--dir PASTA] CONFIGINICIAL ... | ABRIR /CAMINHO\n"
      "\n"
      "Liga uma balança ao resto do sistema: lê o peso pela porta serial ou TCP,\n"
      "serve-o por uma API HTTP e envia pesos e estados a um webhook.\n"
      "\n"
      "  --dir PASTA   pasta de config.ini e de Logs (por omissão, a do executável)\n"
      "  --nome NOME   nome com que o serviço se identifica (por omissão, TarvexService)\n"
      "  INSTALL       %s\n"
      "  UNINSTALL     %s\n"
      "  SILENT        sem mensagens na instalação e na remoção\n"
      "  CONFIGINICIAL [PORTA=N] [MODELO=N] [PORTABALANCA=TEXTO]\n"
      "                cria config.ini com esses valores, só se ainda não existir\n"
      "  ABRIR /CAMINHO  abre no navegador a página do serviço (a porta de config.ini)\n"
      "  --help        mostra esta ajuda\n"
      "  --version     mostra a versão\n"
      "\n"
      "%s\n",
      a.programa, a.programa, a.instalar, a.desinstalar, a.execucao);
}

void ServicePause(ServicoTarvex& servico) {
  PausarServico(servico.Contexto());
  GravarLog(servico.Contexto(), "Serviço Pausado");
}

void ServiceContinue(ServicoTarvex& servico) {
  ContinuarServico(servico.Contexto());
  GravarLog(servico.Contexto(), "Serviço Continue");
}

void ServiceReload(ServicoTarvex& servico) {
  GravarLog(servico.Contexto(), "Serviço Reload: config.ini relido (SIGHUP)");
  try {
    // A throw here is only logged: the service keeps running with whatever RecarregarParametros
    // left in place.
    servico.RecarregarParametros();
  } catch (const std::exception& erro) {
    GravarLog(servico.Contexto(), std::string("Erro ao recarregar a configuração: ") + erro.what());
  }
}

bool ServiceStart(ServicoTarvex& servico) {
  ContextoServico& contexto = servico.Contexto();
  try {
    // An instance of the packaged unit names itself (--nome), so two scales' texts differ.
    if (Aparar(contexto.NomeServico).empty()) contexto.NomeServico = kNomeUnidade;
    servico.IniciarServico();
    GravarLog(contexto, "Serviço Start");
    // Readiness is signalled only after IniciarServico returned; if it throws, neither readiness
    // nor the heartbeat starts and false goes back to the host.
    NotificarPronto();
    IniciarBatimento(contexto);
    return true;
  } catch (const std::exception& erro) {
    GravarLog(contexto, std::string("Erro ao iniciar serviço: ") + erro.what());
    return false;
  }
}

bool ServiceStop(ServicoTarvex& servico) {
  try {
    GravarLog(servico.Contexto(), "Serviço Stop");
    // The stop is announced and the heartbeat ended before Finalizar, so a throw from Finalizar
    // returns false with the service still up and the host waiting for another stop request.
    NotificarParada();
    PararBatimento();
    servico.Finalizar();
    return true;
  } catch (const std::exception& erro) {
    GravarLog(servico.Contexto(), std::string("Erro ao parar serviço: ") + erro.what());
    return false;
  }
}

}  // namespace tarvex
