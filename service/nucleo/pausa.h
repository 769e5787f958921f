#pragma once

namespace tarvex {

// The operator's pause (the host's pause and continue): it holds until the operator continues.
void PausarServico();
void ContinuarServico();
// A save's pause, for the save's duration. Saves nest with each other and with the operator's
// pause: ServicoPausado stays true while any of them holds.
void IniciarPausaDeSalvamento();
void EncerrarPausaDeSalvamento();

}  // namespace tarvex
