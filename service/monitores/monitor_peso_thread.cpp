/*
 * Manual weight monitor thread. Every IntervaloLeituraPesoMonitoraManual, unless paused or another
 * read is in progress, it reads the scale and reports "ocupado" or "livre" to the webhook through
 * EnviarPeso. FUltimoPesoLido is the state shared by Anunciar, PesoNovo and Passar. It holds the
 * weight last reported and decides what counts as news under each policy: comparison when
 * CompararPesoAnterior is on, occupation otherwise.
 */
#include "service/monitores/monitor_peso_thread.h"

#include <cmath>

#include "base/conversoes.h"
#include "base/regional.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/saidas/webhook_service.h"

namespace tarvex {

namespace {

const char* const kClasse = "TMonitorarPesoBalancaThread";

bool APIOffline(const ContextoServico& contexto) {
  return contexto.ConfigWebHook.Copia().APIOffline;
}

}  // namespace

TMonitorarPesoBalancaThread::TMonitorarPesoBalancaThread(ContextoServico& contexto,
                                                         const Global<TBalancaService>& balanca)
    : contexto_(contexto), balanca_(balanca) {}

TMonitorarPesoBalancaThread::~TMonitorarPesoBalancaThread() {
  Terminar();
}

void TMonitorarPesoBalancaThread::Pause() {
  FPaused = true;
  GravarLog(contexto_, "TMonitorarPesoBalancaThread - Pause");
}

void TMonitorarPesoBalancaThread::Continue() {
  FPaused = false;
  GravarLog(contexto_, "TMonitorarPesoBalancaThread - Continue");
}

void TMonitorarPesoBalancaThread::AoIniciar() {
  GravarLog(contexto_, "TMonitorarPesoBalancaThread - Iniciado");
}

void TMonitorarPesoBalancaThread::Execute() {
  FPaused = false;
  FUltimoPesoLido = 0;
  // Under the occupation policy the current state is announced once at start, so the webhook
  // begins in sync.
  if (!contexto_.ConfigBalanca.Copia().CompararPesoAnterior) Anunciar();
  while (Dormir(contexto_.ConfigService.Copia().IntervaloLeituraPesoMonitoraManual)) {
    if (FPaused || contexto_.ServicoPausado || contexto_.LeituraEmAndamento) continue;
    try {
      Passar();
    } catch (const std::exception& erro) {
      GravarLog(contexto_, std::string("Erro na TMonitorarPesoBalancaThread: ") + erro.what());
      // An extra second after a failure keeps a persistent error from repeating at the polling
      // rate.
      Dormir(1000);
    }
  }
}

void TMonitorarPesoBalancaThread::Anunciar() {
  TestarAPI(contexto_);
  if (APIOffline(contexto_)) return;
  auto balanca = balanca_.Obter();
  if (balanca && balanca->BalancaAtivo()) {
    // Kept even if sending fails. An inactive scale or a reading of zero or below reports "livre".
    FUltimoPesoLido = balanca->LerPesoMonitora(kClasse, false);
    if (FUltimoPesoLido > 0) {
      EnviarPeso(contexto_, "ocupado", 0, FUltimoPesoLido);
      return;
    }
  }
  EnviarPeso(contexto_, "livre", 0, 0);
}

// Comparison policy: with a margin of 0.5 and a last weight of 1000, a reading of 1000.4 is not
// news but 1000.6 is. Occupation policy: any weight is news only while nothing is recorded.
bool TMonitorarPesoBalancaThread::PesoNovo(double PesoAtual) const {
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  if (config.CompararPesoAnterior)
    return std::fabs(PesoAtual - FUltimoPesoLido) > config.MargemToleranciaPesoKG;
  return FUltimoPesoLido == 0;
}

void TMonitorarPesoBalancaThread::Passar() {
  // An offline API is retested before the scale is touched; if it is still offline the pass is
  // skipped.
  if (APIOffline(contexto_)) {
    TestarAPI(contexto_);
    if (APIOffline(contexto_)) return;
  }
  auto balanca = balanca_.Obter();
  if (!balanca || !balanca->BalancaAtivo()) return;
  const double PesoAtual = balanca->LerPesoMonitora(kClasse, false);
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  if (PesoAtual > config.PesoMinimoEnvioKG) {
    if (!PesoNovo(PesoAtual)) return;
    GravarLog(contexto_, "Peso lido em TMonitorarPesoBalancaThread: " +
                             FormatarNumero(PesoAtual, 3, RegionalAtual()));
    // The last weight advances only when the send succeeds, so a failed send is retried on the
    // next pass.
    if (EnviarPeso(contexto_, "ocupado", PesoAtual, FUltimoPesoLido)) FUltimoPesoLido = PesoAtual;
    // The pause after a send happens whether or not it succeeded.
    Dormir(contexto_.ConfigService.Copia().IntervaloPosEnvioPesoAPI);
    return;
  }
  // Under the occupation policy only an exact zero after a recorded load sends "livre". Readings
  // between zero and the minimum, or negative ones, change nothing.
  if (!config.CompararPesoAnterior && PesoAtual == 0 && FUltimoPesoLido != 0 &&
      EnviarPeso(contexto_, "livre", 0, FUltimoPesoLido))
    FUltimoPesoLido = 0;
}

}  // namespace tarvex
