#pragma once

#include <functional>
#include <vector>

#include "base/configuracao.h"
#include "service/balanca/balanca.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// Wires what the application does once a section is on disk (see AplicacaoDoSalvamento).
void DefinirAplicacaoDoSalvamento(ContextoServico& contexto, AplicacaoDoSalvamento aplicacao);

// Each writes its one section of config.ini from the record a request made, and only once the
// file holds it makes the running service follow it: a write that fails (ErroIni; ErroValorIni
// for a value the file cannot hold) leaves both the file and the running configuration as they
// were. The fields a POST of the section carries are taken from `novo`; the run-time fields stay.
// The scale's save also tries the port on `balanca`, the service's scale service, when there is
// one.
void SalvarConfigBalanca(ContextoServico& contexto, const Global<TBalancaService>& balanca,
                         const TConfigBalanca& novo);
void SalvarConfigWebHook(ContextoServico& contexto, const TConfigWebHook& novo);
void SalvarConfigMqtt(ContextoServico& contexto, const TConfigMqtt& novo);
void SalvarConfigService(ContextoServico& contexto, const TConfigService& novo);

// One key of config.ini with the value to write there.
struct ValorDaChave {
  const char* Secao;
  const char* Chave;
  ValorConfig Valor;
};
// Writes the keys into config.ini in one replacement of the file, as a person editing it would;
// the running service follows only when the file is reloaded. A refused write (ErroIni) leaves
// the file as it was.
void GravarValores(ContextoServico& contexto, const std::vector<ValorDaChave>& valores);

}  // namespace tarvex
