#include "service/api/salvar_config.h"

#include <mutex>
#include <utility>

#include "base/ini.h"
#include "service/balanca/balanca.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/pausa.h"

namespace tarvex {
namespace {

// Two saves at once would each read the file and the last rename would drop the other's
// section: the read-change-write of the file is serialised.
std::mutex mutexArquivo;

Compartilhado<AplicacaoDoSalvamento> Aplicacao;

void Aplicar(std::function<void()> AplicacaoDoSalvamento::*secao) {
  if (auto aplicar = Aplicacao.Copia().*secao) aplicar();
}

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

void DefinirAplicacaoDoSalvamento(AplicacaoDoSalvamento aplicacao) {
  Aplicacao.Definir(std::move(aplicacao));
}

void SalvarConfigBalanca() {
  PausaDoServico pausa;
  // Before the write: a port search may change Porta, and the port it leaves is the one saved.
  if (auto balanca = BalancaService.Obter()) balanca->TestarPortaBalanca();
  GravarNoArquivo(ConfigBalanca.Copia());
  ConfigBalanca.Alterar([](TConfigBalanca& b) { AtualizarCharTerminator(b); });
  Aplicar(&AplicacaoDoSalvamento::Balanca);
}

void SalvarConfigWebHook() {
  GravarNoArquivo(ConfigWebHook.Copia());
  Aplicar(&AplicacaoDoSalvamento::WebHook);
}

void SalvarConfigMqtt() {
  GravarNoArquivo(ConfigMqtt.Copia());
  Aplicar(&AplicacaoDoSalvamento::Mqtt);
}

void SalvarConfigService() {
  GravarNoArquivo(ConfigService.Copia());
  AtualizarDestinoLog();
  Aplicar(&AplicacaoDoSalvamento::Service);
}

}  // namespace tarvex
