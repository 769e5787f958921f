#include "service/salvar_config.h"

#include <mutex>

#include "base/ini.h"
#include "service/balanca.h"
#include "service/config.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"

namespace tarvex {
namespace {

// Two saves at once would each read the file and the last rename would drop the other's
// section: the read-change-write of the file is serialised.
std::mutex mutexArquivo;

template <class R>
void GravarNoArquivo(const R& registro) {
  std::lock_guard trava(mutexArquivo);
  ArquivoIni ini(ArqConfigINI);
  GravarSecao(ini, registro, Programa::Servico);
  ini.Salvar();
}

// Lifts the save's own pause however the save ends; an operator's pause, or another save's,
// holds on.
struct PausaDoServico {
  PausaDoServico() { IniciarPausaDeSalvamento(); }
  ~PausaDoServico() { EncerrarPausaDeSalvamento(); }
  PausaDoServico(const PausaDoServico&) = delete;
  PausaDoServico& operator=(const PausaDoServico&) = delete;
};

}  // namespace

void SalvarConfigBalanca() {
  PausaDoServico pausa;
  // Before the write: a port search may change Porta, and the port it leaves is the one saved.
  if (auto balanca = BalancaService.Obter()) balanca->TestarPortaBalanca();
  GravarNoArquivo(ConfigBalanca.Copia());
  ConfigBalanca.Alterar([](TConfigBalanca& b) { AtualizarCharTerminator(b); });
  // The base topic may follow IdBalanca.
  AplicarMqtt();
  ExibirParametros(true);
}

void SalvarConfigWebHook() {
  GravarNoArquivo(ConfigWebHook.Copia());
  AplicarMonitoramentoManual();
  ExibirParametros(true);
}

void SalvarConfigMqtt() {
  GravarNoArquivo(ConfigMqtt.Copia());
  AplicarMqtt();
  ExibirParametros(true);
}

void SalvarConfigService() {
  GravarNoArquivo(ConfigService.Copia());
  AtualizarDestinoLog();
  AplicarMonitoramentoManual();
  ExibirParametros(true);
}

}  // namespace tarvex
