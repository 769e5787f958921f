#include "base/regional.h"

namespace tarvex {
namespace {

// The machine's regional format, as the C locale is: one per process, set once at start.
Regional regionalAtual;

}  // namespace

const Regional& RegionalAtual() {
  return regionalAtual;
}

void DefinirRegional(const Regional& regional) {
  regionalAtual = regional;
}

}  // namespace tarvex
