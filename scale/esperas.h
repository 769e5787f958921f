#pragma once

#include <chrono>

// The fixed pauses of the product that a caller waits through: the protocol wait between a
// request and its read, the shortest read window of a pass that waits for a stable weight, the
// pause between the re-reads that confirm a zero, the pauses around the manual monitor's start
// and stop. Every one of them sleeps here, so a test can shorten
// them all at once. No setting of config.ini reaches this: a scale's timing is its protocol's.
namespace tarvex {

namespace esperas {
inline constexpr std::chrono::milliseconds kProtocolo{200};
inline constexpr std::chrono::milliseconds kJanelaMinimaDeLeitura{1000};
inline constexpr std::chrono::milliseconds kConfirmacaoZero{300};
inline constexpr std::chrono::milliseconds kInicioMonitorManual{3000};
inline constexpr std::chrono::milliseconds kParadaMonitorManual{1000};
// The Urano POP needs longer than the others before its answer is whole.
inline constexpr std::chrono::milliseconds kProtocoloUranoPOP{600};
}  // namespace esperas

// Sleeps `nominal` divided by the divisor in force (1 in the product).
void Esperar(std::chrono::milliseconds nominal);
// What Esperar(nominal) sleeps now.
std::chrono::milliseconds DuracaoDaEspera(std::chrono::milliseconds nominal);

// Tests only: every pause becomes nominal / divisor (a divisor below 1 counts as 1).
void DefinirDivisorDasEsperas(int divisor);
int DivisorDasEsperas();

}  // namespace tarvex
