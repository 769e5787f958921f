#include "base/fio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// Every wait below is a day long: the test ends only if what should cut it short does.
TEST(Fio, PararEncerraUmSonoOuUmaEsperaPorCondicaoLongos) {
  std::promise<bool> sono, espera;
  {
    Fio dormindo;
    dormindo.Iniciar([&] { sono.set_value(dormindo.Dormir(24h)); });
    Fio esperando;
    esperando.Iniciar([&] {
      auto trava = esperando.Travar();
      espera.set_value(esperando.AguardarPor(trava, 24h, [] { return false; }));
    });
  }
  EXPECT_FALSE(sono.get_future().get());
  EXPECT_FALSE(espera.get_future().get());
}

TEST(Fio, AcordarEncerraOSonoMesmoQuandoVemAntesDele) {
  Fio fio;
  std::promise<void> primeiro, segundo;
  fio.Acordar();
  fio.Iniciar([&] {
    if (fio.Dormir(24h)) primeiro.set_value();
    if (fio.Dormir(24h)) segundo.set_value();
  });
  primeiro.get_future().wait();
  fio.Acordar();
  segundo.get_future().wait();
}

TEST(Fio, UmaCondicaoMudadaSobATravaEncerraAEspera) {
  Fio fio;
  bool pronto = false;
  std::promise<bool> viu;
  fio.Iniciar([&] {
    auto trava = fio.Travar();
    viu.set_value(fio.Aguardar(trava, [&] { return pronto; }));
  });
  {
    auto trava = fio.Travar();
    pronto = true;
  }
  fio.Avisar();
  EXPECT_TRUE(viu.get_future().get());
}

// A handler that frees the object owning the thread runs on that thread: its stop must neither
// wait for itself nor end the process.
TEST(Fio, PararDaPropriaThreadNaoEsperaPorSiMesma) {
  auto dono = std::make_unique<Fio>();
  std::promise<void> liberado;
  Fio* fio = dono.get();
  fio->Iniciar([&] {
    dono.reset();
    liberado.set_value();
  });
  liberado.get_future().wait();
  EXPECT_EQ(dono, nullptr);
}

}  // namespace
}  // namespace tarvex
