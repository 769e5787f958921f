#pragma once

#include <chrono>
#include <memory>

#include "service/nucleo/contexto.h"

namespace tarvex {

// What systemd learns of the service: ready once it listens, stopping, and alive. Without
// systemd (no NOTIFY_SOCKET) every call does nothing.
void NotificarPronto();
void NotificarParada();

// The watchdog pass marks its start and end, so the heartbeat can tell a pass that waits on the
// scale (alive) from one that never ends (hung).
void MarcarInicioPasse();
void MarcarFimPasse();

// How long a pass may run before it counts as hung: ten minutes, or more when one read with all
// its attempts could take long enough that a pass queued behind a few of them would pass that.
// Far longer than any healthy pass, whose waits on the scale and the webhook are all bounded.
std::chrono::milliseconds LimitePasse(const ContextoServico& contexto);

// Sends "WATCHDOG=1" three times per WatchdogSec while the watchdog pass is alive: idle between
// passes, or in a pass shorter than LimitePasse. Starts nothing when the unit sets no
// WatchdogSec. The stop ends the heartbeat before the long shut-down begins. systemd watches the
// process, so there is one heartbeat per process: `contexto` is the service whose settings and
// log it uses.
void IniciarBatimento(const ContextoServico& contexto);
void PararBatimento();

}  // namespace tarvex
