#include "service/aplicacao/host.h"

#include <cstdio>
#include <exception>
#include <string>

#include "base/conversoes.h"
#include "service/aplicacao/inicializar.h"
#include "service/nucleo/estado.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/notificacao_systemd.h"

namespace tarvex {

void MostrarAjuda() {
  const AjudaDoSistema& a = kAjudaDoSistema;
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

void ServicePause() {
  PausarServico(ContextoDoProcesso());
  GravarLog(ContextoDoProcesso(), "Serviço Pausado");
}

void ServiceContinue() {
  ContinuarServico(ContextoDoProcesso());
  GravarLog(ContextoDoProcesso(), "Serviço Continue");
}

void ServiceReload() {
  GravarLog(ContextoDoProcesso(), "Serviço Reload: config.ini relido (SIGHUP)");
  try {
    RecarregarParametros();
  } catch (const std::exception& erro) {
    GravarLog(ContextoDoProcesso(),
              std::string("Erro ao recarregar a configuração: ") + erro.what());
  }
}

bool ServiceStart() {
  try {
    // An instance of the packaged unit names itself (--nome), so two scales' texts differ.
    if (Aparar(NomeServico).empty()) NomeServico = kNomeUnidade;
    IniciarServico();
    GravarLog(ContextoDoProcesso(), "Serviço Start");
    NotificarPronto();
    IniciarBatimento(ContextoDoProcesso());
    return true;
  } catch (const std::exception& erro) {
    GravarLog(ContextoDoProcesso(), std::string("Erro ao iniciar serviço: ") + erro.what());
    return false;
  }
}

bool ServiceStop() {
  try {
    GravarLog(ContextoDoProcesso(), "Serviço Stop");
    NotificarParada();
    PararBatimento();
    Finalizar();
    return true;
  } catch (const std::exception& erro) {
    GravarLog(ContextoDoProcesso(), std::string("Erro ao parar serviço: ") + erro.what());
    return false;
  }
}

}  // namespace tarvex
