/*
 * Keeps ServicoPausado as the union of two holders of a pause: the operator's flag and a count of
 * saves under way. Each entry point changes its holder and recomputes the flag under Pausa.mutex,
 * so the flag and its holders change together.
 */
#include "service/nucleo/pausa.h"

#include <mutex>

namespace tarvex {
namespace {

// The monitors read ServicoPausado alone; it is derived here from who holds a pause.
void AtualizarPausa(ContextoServico& contexto) {
  contexto.ServicoPausado = contexto.Pausa.operador || contexto.Pausa.salvamentos > 0;
}

}  // namespace

void PausarServico(ContextoServico& contexto) {
  std::lock_guard trava(contexto.Pausa.mutex);
  contexto.Pausa.operador = true;
  AtualizarPausa(contexto);
}

void ContinuarServico(ContextoServico& contexto) {
  std::lock_guard trava(contexto.Pausa.mutex);
  contexto.Pausa.operador = false;
  AtualizarPausa(contexto);
}

void IniciarPausaDeSalvamento(ContextoServico& contexto) {
  std::lock_guard trava(contexto.Pausa.mutex);
  ++contexto.Pausa.salvamentos;
  AtualizarPausa(contexto);
}

void EncerrarPausaDeSalvamento(ContextoServico& contexto) {
  std::lock_guard trava(contexto.Pausa.mutex);
  // Pairs with one IniciarPausaDeSalvamento; with two saves at once the count is 2, and the flag
  // drops only after both end.
  --contexto.Pausa.salvamentos;
  AtualizarPausa(contexto);
}

}  // namespace tarvex
