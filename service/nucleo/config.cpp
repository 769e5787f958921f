#include "service/nucleo/config.h"

#include "base/conversoes.h"

#include "base/ini.h"
#include "service/nucleo/textos.h"

namespace tarvex {

void CriarConfigPadrao(const ContextoServico& contexto) {
  CriarConfigPadrao(contexto.ArqConfigINI);
}

// Besides the stored fields, a load refreshes what the service derives from them; the run-time
// fields (Status, Ocupacao, StatusOld, APIOffline...) keep their values.
void CarregarConfig(ContextoServico& contexto) {
  ArquivoIni ini(contexto.ArqConfigINI);
  std::string versao = VersaoExecutavel();
  contexto.ConfigService.Alterar([&](TConfigService& c) {
    c.Versao = versao;
    CarregarSecao(ini, c, Programa::Servico);
  });
  contexto.ConfigBalanca.Alterar([&](TConfigBalanca& c) {
    CarregarSecao(ini, c, Programa::Servico);
    c.PortaOld = c.Porta;
    // A scale log turned off keeps the file name it had.
    if (c.AtivarLogTxt) c.ArqLogTxt = contexto.DirLogs + "logBal.txt";
    AtualizarCharTerminator(c);
  });
  contexto.ConfigWebHook.Alterar(
      [&](TConfigWebHook& c) { CarregarSecao(ini, c, Programa::Servico); });
  contexto.ConfigMqtt.Alterar([&](TConfigMqtt& c) { CarregarSecao(ini, c, Programa::Servico); });
}

bool MonitoramentoManualConfigurado(const ContextoServico& contexto) {
  TConfigWebHook w = contexto.ConfigWebHook.Copia();
  return contexto.ConfigService.Copia().MonitorarBalancaManual && !Aparar(w.URL).empty() &&
         !Aparar(w.EndpointEnvioPeso).empty();
}

void RegistrarOcupacao(ContextoServico& contexto, const std::string& ocupacao) {
  contexto.ConfigBalanca.Alterar([&ocupacao](TConfigBalanca& c) { c.Ocupacao = ocupacao; });
}

void RegistrarOcupacao(ContextoServico& contexto, double peso) {
  RegistrarOcupacao(contexto, peso == 0 ? "livre" : "ocupado");
}

}  // namespace tarvex
