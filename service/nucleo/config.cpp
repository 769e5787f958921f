#include "service/nucleo/config.h"

#include "base/conversoes.h"

#include "base/ini.h"
#include "service/nucleo/estado.h"
#include "service/nucleo/textos.h"

namespace tarvex {

Compartilhado<TConfigService> ConfigService;
Compartilhado<TConfigBalanca> ConfigBalanca;
Compartilhado<TConfigWebHook> ConfigWebHook;
Compartilhado<TConfigMqtt> ConfigMqtt;

void CriarConfigPadrao() {
  CriarConfigPadrao(ArqConfigINI);
}

// Besides the stored fields, a load refreshes what the service derives from them; the run-time
// fields (Status, Ocupacao, StatusOld, APIOffline...) keep their values.
void CarregarConfig() {
  ArquivoIni ini(ArqConfigINI);
  std::string versao = VersaoExecutavel();
  ConfigService.Alterar([&](TConfigService& c) {
    c.Versao = versao;
    CarregarSecao(ini, c, Programa::Servico);
  });
  ConfigBalanca.Alterar([&](TConfigBalanca& c) {
    CarregarSecao(ini, c, Programa::Servico);
    c.PortaOld = c.Porta;
    // A scale log turned off keeps the file name it had.
    if (c.AtivarLogTxt) c.ArqLogTxt = DirLogs + "logBal.txt";
    AtualizarCharTerminator(c);
  });
  ConfigWebHook.Alterar([&](TConfigWebHook& c) { CarregarSecao(ini, c, Programa::Servico); });
  ConfigMqtt.Alterar([&](TConfigMqtt& c) { CarregarSecao(ini, c, Programa::Servico); });
}

bool MonitoramentoManualConfigurado() {
  TConfigWebHook w = ConfigWebHook.Copia();
  return ConfigService.Copia().MonitorarBalancaManual && !Aparar(w.URL).empty() &&
         !Aparar(w.EndpointEnvioPeso).empty();
}

void RegistrarOcupacao(const std::string& ocupacao) {
  ConfigBalanca.Alterar([&ocupacao](TConfigBalanca& c) { c.Ocupacao = ocupacao; });
}

void RegistrarOcupacao(double peso) {
  RegistrarOcupacao(peso == 0 ? "livre" : "ocupado");
}

}  // namespace tarvex
