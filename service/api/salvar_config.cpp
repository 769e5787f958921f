/*
 * Saves one section of config.ini at a time and then brings the running configuration and the
 * application into line with it. Every section's save goes through GravarEAplicar, which holds the
 * ArquivoConfig lock while it writes the file and only then copies the fields into the shared
 * record, so a write that throws leaves the record untouched. The section's hook, wired through
 * DefinirAplicacaoDoSalvamento, runs afterwards when one is set. The scale's save also holds a
 * save pause for its whole length and may write the file again with the port the scale test
 * settled on.
 */
#include "service/api/salvar_config.h"

#include <mutex>
#include <utility>

#include "base/ini.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/pausa.h"

namespace tarvex {
namespace {

void Aplicar(const ContextoServico& contexto, std::function<void()> AplicacaoDoSalvamento::*secao) {
  // The member pointer picks this section's hook out of the current AplicacaoDoSalvamento; an
  // empty std::function is skipped, so a section nobody wired does nothing after its save.
  if (auto aplicar = contexto.AposSalvar.Copia().*secao) aplicar();
}

template <class R>
void GravarNoArquivo(const ContextoServico& contexto, const R& registro) {
  // Both callers hold ArquivoConfig around this, so two saves never interleave their opening of
  // the file and its Salvar.
  ArquivoIni ini(contexto.ArqConfigINI);
  GravarSecao(ini, registro, Programa::Servico);
  ini.Salvar();
}

// The file first; the running record takes the request's fields only once the file holds them.
template <class R, class Extra>
void GravarEAplicar(ContextoServico& contexto, Compartilhado<R>& registro, const R& novo,
                    Extra&& extra) {
  std::lock_guard trava(contexto.ArquivoConfig);
  GravarNoArquivo(contexto, novo);
  // Only the fields CamposEm lists for Ordens::Post are copied, so run-time fields of the running
  // record keep their values; extra runs inside the same Alterar, so its changes land together
  // with the copied fields.
  registro.Alterar([&](R& r) {
    for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Post))
      DefinirValor(r, campo->Campo, ValorDe(novo, campo->Campo));
    extra(r);
  });
}

template <class R>
void GravarEAplicar(ContextoServico& contexto, Compartilhado<R>& registro, const R& novo) {
  // The sections with nothing beyond the POST fields pass a lambda that does nothing.
  GravarEAplicar(contexto, registro, novo, [](R&) {});
}

// Lifts the save's own pause however the save ends; an operator's pause, or another save's,
// holds on.
struct PausaDoServico {
  explicit PausaDoServico(ContextoServico& contexto) : contexto_(contexto) {
    IniciarPausaDeSalvamento(contexto_);
  }
  ~PausaDoServico() { EncerrarPausaDeSalvamento(contexto_); }
  PausaDoServico(const PausaDoServico&) = delete;
  PausaDoServico& operator=(const PausaDoServico&) = delete;

 private:
  ContextoServico& contexto_;
};

}  // namespace

void DefinirAplicacaoDoSalvamento(ContextoServico& contexto, AplicacaoDoSalvamento aplicacao) {
  contexto.AposSalvar.Definir(std::move(aplicacao));
}

void SalvarConfigBalanca(ContextoServico& contexto, const Global<TBalancaService>& servico,
                         const TConfigBalanca& novo) {
  // The pause covers the write, the port test and the hook, and is lifted by the destructor even
  // when one of them throws.
  PausaDoServico pausa(contexto);
  GravarEAplicar(contexto, contexto.ConfigBalanca, novo, [&](TConfigBalanca& b) {
    // PortaOld is taken from novo beside the POST fields, and the terminator is brought up to date
    // from the record just changed, in the same change.
    b.PortaOld = novo.PortaOld;
    AtualizarCharTerminator(b);
  });
  if (auto balanca = servico.Obter()) {
    balanca->TestarPortaBalanca();
    // A search for the port may have found another one, or none: that port is the one kept.
    if (const std::string porta = contexto.ConfigBalanca.Copia().Porta; porta != novo.Porta) {
      // The running record already holds the found port; only the file is written again, e.g.
      // novo.Porta "COM3" with the test ending on "COM5" leaves "COM5" in config.ini.
      TConfigBalanca comPorta = novo;
      comPorta.Porta = porta;
      std::lock_guard trava(contexto.ArquivoConfig);
      GravarNoArquivo(contexto, comPorta);
    }
  }
  Aplicar(contexto, &AplicacaoDoSalvamento::Balanca);
}

void SalvarConfigWebHook(ContextoServico& contexto, const TConfigWebHook& novo) {
  GravarEAplicar(contexto, contexto.ConfigWebHook, novo);
  Aplicar(contexto, &AplicacaoDoSalvamento::WebHook);
}

void SalvarConfigMqtt(ContextoServico& contexto, const TConfigMqtt& novo) {
  GravarEAplicar(contexto, contexto.ConfigMqtt, novo);
  Aplicar(contexto, &AplicacaoDoSalvamento::Mqtt);
}

void SalvarConfigService(ContextoServico& contexto, const TConfigService& novo) {
  GravarEAplicar(contexto, contexto.ConfigService, novo);
  // The log destination follows the new service section before the application's hook runs.
  AtualizarDestinoLog(contexto);
  Aplicar(contexto, &AplicacaoDoSalvamento::Service);
}

void GravarValores(ContextoServico& contexto, const std::vector<ValorDaChave>& valores) {
  std::lock_guard trava(contexto.ArquivoConfig);
  ArquivoIni ini(contexto.ArqConfigINI);
  // All keys go into one ArquivoIni and one Salvar, so the file is replaced once; no running
  // record is changed here.
  for (const ValorDaChave& v : valores) EscreverValor(ini, v.Secao, v.Chave, v.Valor);
  ini.Salvar();
}

}  // namespace tarvex
