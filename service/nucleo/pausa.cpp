#include "service/nucleo/pausa.h"

#include <mutex>

#include "service/nucleo/estado.h"

namespace tarvex {
namespace {

// The monitors read ServicoPausado alone; it is derived here from who holds a pause.
std::mutex mutexPausa;
bool pausaDoOperador = false;
int salvamentosEmPausa = 0;

void AtualizarPausa() {
  ServicoPausado = pausaDoOperador || salvamentosEmPausa > 0;
}

}  // namespace

void PausarServico() {
  std::lock_guard trava(mutexPausa);
  pausaDoOperador = true;
  AtualizarPausa();
}

void ContinuarServico() {
  std::lock_guard trava(mutexPausa);
  pausaDoOperador = false;
  AtualizarPausa();
}

void IniciarPausaDeSalvamento() {
  std::lock_guard trava(mutexPausa);
  ++salvamentosEmPausa;
  AtualizarPausa();
}

void EncerrarPausaDeSalvamento() {
  std::lock_guard trava(mutexPausa);
  --salvamentosEmPausa;
  AtualizarPausa();
}

}  // namespace tarvex
