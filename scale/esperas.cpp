/*
 * Each pause sleeps its nominal length divided by one shared atomic divisor, which stays 1 unless
 * a test raises it.
 */
#include "scale/esperas.h"

#include <atomic>
#include <thread>

namespace tarvex {
namespace {

std::atomic<int> divisor{1};

}  // namespace

std::chrono::milliseconds DuracaoDaEspera(std::chrono::milliseconds nominal) {
  // Duration division truncates: 200 ms with divisor 300 gives 0 ms, so Esperar skips the sleep.
  return nominal / divisor.load(std::memory_order_relaxed);
}

void Esperar(std::chrono::milliseconds nominal) {
  const auto duracao = DuracaoDaEspera(nominal);
  if (duracao.count() > 0) std::this_thread::sleep_for(duracao);
}

void DefinirDivisorDasEsperas(int novo) {
  divisor = novo < 1 ? 1 : novo;
}

int DivisorDasEsperas() {
  return divisor;
}

}  // namespace tarvex
