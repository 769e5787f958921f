// Built for Windows and run under Wine by the Wine test: N times, a Fio whose thread is blocked
// in a wait that its stop ends (a sleep, a wait for a condition), as the service's threads are
// when the service stops, is stopped. Prints how many stops ended; one that never ends leaves
// the program hanging.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/fio.h"

int main(int argc, char** argv) {
  const long vezes = argc > 1 ? std::atol(argv[1]) : 1000;
  for (long i = 0; i < vezes; ++i) {
    tarvex::Fio fio;
    std::atomic<bool> esperando = false;
    fio.Iniciar([&fio, &esperando, i] {
      auto trava = fio.Travar();
      esperando = true;
      if (i % 2 == 0)
        fio.AguardarPor(trava, std::chrono::hours(1), [] { return false; });
      else
        fio.Aguardar(trava, [] { return false; });
    });
    // The thread lets go of the lock only inside its wait: once the lock is had, it waits.
    while (!esperando) std::this_thread::yield();
    { auto trava = fio.Travar(); }
    fio.Parar();
  }
  std::printf("%ld paradas\n", vezes);
  return 0;
}
