/*
 * Tells systemd through sd_notify that the service is ready or stopping, and keeps its watchdog
 * fed from a heartbeat thread. The watchdog pass brackets its work with MarcarInicioPasse and
 * MarcarFimPasse, which write one process-wide start time. The heartbeat sends "WATCHDOG=1" only
 * while no pass is under way or the current one is younger than LimitePasse. IniciarBatimento
 * creates the single heartbeat and does nothing once it exists; PararBatimento destroys it, which
 * waits for its thread to end.
 */
#include "service/nucleo/notificacao_systemd.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "service/nucleo/contexto.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/thread_servico.h"

namespace tarvex {
namespace {

using Relogio = std::chrono::steady_clock;

// Milliseconds on the steady clock at the start of the pass under way; 0 between passes. Kept
// for the process, as systemd's watchdog is: it watches one process, not one service object.
std::atomic<std::int64_t> inicioPasse{0};

std::int64_t Agora() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now().time_since_epoch())
             .count() +
         1;  // never 0, which means "between passes"
}

bool PasseVivo(const ContextoServico& contexto) {
  std::int64_t inicio = inicioPasse.load();
  // Alive while idle (0) or younger than the limit: with a limit of 600000 ms, a pass started
  // 600001 ms ago stops the heartbeat.
  return inicio == 0 || Agora() - inicio < LimitePasse(contexto).count();
}

class TBatimento : public ThreadServico {
 public:
  // `prazo` is in microseconds, so dividing by 3000 gives a third of it in milliseconds:
  // WatchdogSec=30 s is 30000000 µs, which gives a 10000 ms period. The period is at least 1 ms.
  TBatimento(const ContextoServico& contexto, std::chrono::microseconds prazo)
      : contexto_(contexto), periodo_(std::max<std::int64_t>(1, prazo.count() / 3000)) {}
  ~TBatimento() override { Terminar(); }

 protected:
  void Execute() override {
    do {
      if (PasseVivo(contexto_)) {
        sd_notify(0, "WATCHDOG=1");
        // Cleared once the pass is alive again, so a later hang is logged again.
        avisou_ = false;
      } else if (!avisou_) {
        // Said once, before systemd ends the process for it.
        GravarLog(
            contexto_,
            "TMonitorBalancaThread sem concluir a verificação há mais de " +
                std::to_string(LimitePasse(contexto_).count() / 1000) +
                " s: o serviço deixa de avisar o systemd de que está vivo e será reiniciado.");
        avisou_ = true;
      }
    } while (Dormir(static_cast<int>(std::min<std::int64_t>(periodo_, INT32_MAX))));
  }

 private:
  const ContextoServico& contexto_;
  std::int64_t periodo_;  // ms
  bool avisou_ = false;
};

std::unique_ptr<TBatimento> batimento;

}  // namespace

void NotificarPronto() {
  sd_notify(0, "READY=1");
}

void NotificarParada() {
  sd_notify(0, "STOPPING=1");
}

void MarcarInicioPasse() {
  inicioPasse = Agora();
}

void MarcarFimPasse() {
  inicioPasse = 0;
}

std::chrono::milliseconds LimitePasse(const ContextoServico& contexto) {
  const TConfigBalanca b = contexto.ConfigBalanca.Copia();
  // Negative settings count as 0 and attempts as at least 1. With 3 attempts, a 2000 ms time-out
  // and a 500 ms interval, this is 3 × 2500 = 7500 ms; 8 × 7500 = 60000 ms is below ten minutes,
  // so the limit is 600000 ms.
  const std::int64_t leitura =
      std::int64_t{std::max(b.QtdTentativasLeituraErro, 1)} *
      (std::max(b.TimeOutLePeso, 0) + std::max(b.IntervaloTentativasLeitura, 0));
  return std::max(std::chrono::milliseconds(std::chrono::minutes(10)),
                  std::chrono::milliseconds(8 * leitura));
}

void IniciarBatimento(const ContextoServico& contexto) {
  std::uint64_t prazo = 0;
  // No thread when one already runs, when the watchdog is off or the query fails (≤ 0), or when
  // its interval is zero.
  if (batimento || sd_watchdog_enabled(0, &prazo) <= 0 || prazo == 0) return;
  batimento = std::make_unique<TBatimento>(contexto, std::chrono::microseconds(prazo));
  batimento->Start();
}

void PararBatimento() {
  batimento.reset();
}

}  // namespace tarvex
