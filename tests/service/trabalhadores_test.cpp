#include "service/http/trabalhadores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "tests/comum/apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// Tasks that wait hold a worker each, up to the maximum (past the first, each after the
// patience of the task it is for); past it a task waits its turn, and the workers a burst
// started end once idle.
TEST(Trabalhadores, CresceAteOMaximoEEncolheQuandoOcioso) {
  Trabalhadores trabalhadores({.maximo = 3, .nucleo = 1, .paciencia = 5ms, .ociosidade = 100ms});
  std::promise<void> soltar;
  std::shared_future<void> solto = soltar.get_future().share();
  std::atomic<int> comecadas{0};
  for (int i = 0; i < 4; ++i) {
    trabalhadores.Enfileirar([&, solto] {
      ++comecadas;
      solto.wait();
    });
  }
  EXPECT_TRUE(teste::EsperarAte([&] { return comecadas == 3; }, 5s));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(comecadas, 3) << "a fourth worker past the maximum";
  EXPECT_EQ(trabalhadores.Vivos(), 3u);
  soltar.set_value();
  EXPECT_TRUE(teste::EsperarAte([&] { return comecadas == 4; }, 5s));
  EXPECT_TRUE(teste::EsperarAte([&] { return trabalhadores.Vivos() == 0; }, 5s))
      << "idle workers did not end";
}

// A stop runs what was already queued, waits for it, and takes nothing after.
TEST(Trabalhadores, EncerrarTerminaOQueEstaNaFila) {
  Trabalhadores trabalhadores({.maximo = 1});
  std::atomic<int> feitas{0};
  for (int i = 0; i < 5; ++i) {
    trabalhadores.Enfileirar([&] {
      std::this_thread::sleep_for(10ms);
      ++feitas;
    });
  }
  trabalhadores.Encerrar();
  EXPECT_EQ(feitas, 5);
  trabalhadores.Enfileirar([&] { ++feitas; });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(feitas, 5);
}

}  // namespace
}  // namespace tarvex
