#include "base/regional.h"

namespace tarvex {
namespace {

Regional regionalAtual;

}  // namespace

const Regional& RegionalAtual() {
  return regionalAtual;
}

void DefinirRegional(const Regional& regional) {
  regionalAtual = regional;
}

}  // namespace tarvex
