#pragma once

#include "service/nucleo/contexto.h"

namespace tarvex {

// The operator's pause (the host's pause and continue): it holds until the operator continues.
void PausarServico(ContextoServico& contexto);
void ContinuarServico(ContextoServico& contexto);
// A save's pause, for the save's duration. Saves nest with each other and with the operator's
// pause: ServicoPausado stays true while any of them holds.
void IniciarPausaDeSalvamento(ContextoServico& contexto);
void EncerrarPausaDeSalvamento(ContextoServico& contexto);

}  // namespace tarvex
