// The monitoring timer: it delivers what the scale sends by itself, never reads during a
// weight read, and runs only while monitoring is wanted on an active component.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using teste::SimuladorBalancaTeste;

// One delivered reading, together with the id of the thread it arrived on, so tests can check it
// came from the timer thread rather than the test's.
struct Aviso {
  double peso;
  std::string resposta;
  std::thread::id thread;
};

// Collects the reading events, which arrive on the timer's thread.
class Avisos {
 public:
  TTvxBALLePeso Receptor() {
    // The lambda captures this, so the Avisos object must outlive every tick that can call it;
    // each call appends under the mutex because the timer thread writes while the test thread
    // reads.
    return [this](double peso, const std::string& resposta) {
      std::lock_guard trava(mutex_);
      avisos_.push_back({peso, resposta, std::this_thread::get_id()});
    };
  }
  std::size_t Quantos() {
    std::lock_guard trava(mutex_);
    return avisos_.size();
  }
  // Returns a copy, so the caller can iterate without holding the lock while more readings arrive.
  std::vector<Aviso> Copia() {
    std::lock_guard trava(mutex_);
    return avisos_;
  }

 private:
  std::mutex mutex_;
  std::vector<Aviso> avisos_;
};

// The generic model reading positions 4 to 10, as in the other tests, on the simulator's port.
void PrepararGenerica(TTvxBAL& bal, const std::string& porta) {
  bal.Modelo(TTvxBALModelo::balGenerica);
  bal.PosIni(4);
  bal.PosFim(7);
  bal.Porta(porta);
}

TEST(MonitoramentoTest, EntregaOQueABalancaEnviaSozinhaEParaAoDesativar) {
  SimuladorBalancaTeste simulador({"--pty", "--peso", "4.75", "--continuo", "60"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  Avisos avisos;
  bal.OnLePeso(avisos.Receptor());
  // Handler, interval and monitoring are all set before Ativar, so ticks can start as soon as the
  // component is active.
  bal.Intervalo(30);
  bal.MonitorarBalanca(true);
  bal.Ativar();
  ASSERT_TRUE(teste::EsperarAte([&] { return avisos.Quantos() >= 3; }, 5s));
  for (const auto& aviso : avisos.Copia()) {
    EXPECT_NE(aviso.thread, std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(aviso.peso, 4.75);
    // Only the first frame is compared, because a continuously sending scale may deliver more than
    // one frame in an answer.
    EXPECT_EQ(aviso.resposta.substr(0, 15), "PS   4.750 kg\r\n");
  }
  // The simulator counts requests; zero means every delivered reading came from what the scale
  // sent by itself.
  EXPECT_EQ(simulador.Requisicoes(), 0);  // monitoring never asks

  bal.Desativar();
  std::size_t aoDesativar = avisos.Quantos();
  // A quiet period after Desativar with no new readings shows that deactivation stops the ticks.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(avisos.Quantos(), aoDesativar);
}

TEST(MonitoramentoTest, SoCorreComMonitoramentoPedidoEIntervaloPositivo) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "1", "--continuo", "50"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  Avisos avisos;
  bal.OnLePeso(avisos.Receptor());
  bal.Intervalo(20);
  bal.Ativar();
  // Active with a positive interval but monitoring never asked for: no tick runs.
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(avisos.Quantos(), 0u);  // not wanted
  // Monitoring wanted but the interval is zero: still no tick.
  bal.Intervalo(0);
  bal.MonitorarBalanca(true);
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(avisos.Quantos(), 0u);  // no period
  // Only the interval changes here, with no new activation, and ticks start anyway.
  bal.Intervalo(20);
  EXPECT_TRUE(teste::EsperarAte([&] { return avisos.Quantos() >= 1; }, 5s));
}

TEST(MonitoramentoTest, NenhumTickLeDuranteUmLePeso) {
  SimuladorBalancaTeste simulador({"--pty", "--peso", "2.5", "--continuo", "20"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  std::mutex mutex;
  std::vector<std::pair<std::thread::id, std::string>> linhas;
  // Every log line is recorded with its thread, so tick lines can be told apart from the main
  // thread's weight reads.
  bal.OnGravarLog([&](const std::string& linha, bool&) {
    std::lock_guard trava(mutex);
    linhas.emplace_back(std::this_thread::get_id(), linha);
  });
  Avisos avisos;
  bal.OnLePeso(avisos.Receptor());
  bal.Intervalo(10);
  bal.MonitorarBalanca(true);
  bal.Ativar();
  ASSERT_TRUE(teste::EsperarAte([&] { return avisos.Quantos() >= 2; }, 5s));
  // Three weight reads on the main thread while ticks keep running every 10.
  for (int i = 0; i < 3; ++i) EXPECT_GE(bal.LePeso(1000), 0);
  // A weight read leaves the monitoring setting on.
  EXPECT_TRUE(bal.MonitorarBalanca());
  // Ticks must keep delivering after the reads, up to eight readings in total.
  ASSERT_TRUE(teste::EsperarAte([&] { return avisos.Quantos() >= 8; }, 5s));
  bal.Desativar();

  // From each request to its reading line, every log line is the weight read's own.
  std::lock_guard trava(mutex);
  const auto principal = std::this_thread::get_id();
  int leituras = 0;
  bool emLeitura = false;
  // The window opens at a main-thread TX line and closes at its UltimoPesoLido line; any line from
  // another thread inside it would be a tick logging during a read.
  for (const auto& [thread, linha] : linhas) {
    if (thread == principal && linha.find(" TX -> ") != std::string::npos) emLeitura = true;
    if (emLeitura) {
      EXPECT_EQ(thread, principal) << linha;
    }
    if (thread == principal && linha.find("UltimoPesoLido") != std::string::npos) {
      emLeitura = false;
      ++leituras;
    }
  }
  // Each of the three reads must produce one complete window.
  EXPECT_EQ(leituras, 3);
  bool ticksLeram = false;
  // Ticks did read from the port, so the window check above is not passing merely because the
  // ticks were silent.
  for (const auto& [thread, linha] : linhas)
    ticksLeram |= thread != principal && linha.find(" RX <- ") != std::string::npos;
  EXPECT_TRUE(ticksLeram);
}

TEST(MonitoramentoTest, ErroNoTratadorDesligaOsTicksAteNovaConfiguracao) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "1", "--continuo", "30"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  std::atomic<int> chamadas = 0;
  // The handler always throws; a tick that let it escape would crash the test instead of stopping.
  bal.OnLePeso([&](double, const std::string&) {
    ++chamadas;
    throw std::runtime_error("falha do tratador");
  });
  bal.Intervalo(10);
  bal.MonitorarBalanca(true);
  bal.Ativar();
  ASSERT_TRUE(teste::EsperarAte([&] { return chamadas >= 1; }, 5s));
  // No second call within this wait shows the first exception turned the ticks off.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(chamadas, 1);
  // Setting monitoring again counts as a new configuration and turns the ticks back on.
  bal.MonitorarBalanca(true);
  EXPECT_TRUE(teste::EsperarAte([&] { return chamadas >= 2; }, 5s));
}

TEST(MonitoramentoTest, TratadorPodeChamarOComponenteSemTravar) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "1", "--continuo", "30"});
  TTvxBAL bal;
  PrepararGenerica(bal, simulador.Porta());
  std::atomic<bool> desativou = false;
  bal.OnLePeso([&](double, const std::string&) {
    // Desativar runs on the timer thread, from inside its own handler; the test only finishes if
    // this does not block.
    bal.Desativar();
    desativou = true;
  });
  bal.Intervalo(10);
  bal.MonitorarBalanca(true);
  bal.Ativar();
  EXPECT_TRUE(teste::EsperarAte([&] { return desativou.load(); }, 5s));
  EXPECT_FALSE(bal.Ativo());
}

// The handler that frees its own component (an owner that drops the scale on its first weight):
// the timer thread must end without touching the freed object. ASan sees any such touch.
TEST(MonitoramentoTest, TratadorPodeLiberarOProprioComponente) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--peso", "1", "--continuo", "30"});
  // Three rounds against the same simulator, each with a new component that deletes itself.
  for (int rodada = 0; rodada < 3; ++rodada) {
    auto* bal = new TTvxBAL;
    PrepararGenerica(*bal, simulador.Porta());
    std::atomic<bool> liberou = false;
    // exchange lets only the first call delete; any later call returns without touching bal.
    bal->OnLePeso([&liberou, bal](double, const std::string&) {
      if (liberou.exchange(true)) return;
      delete bal;
    });
    bal->Intervalo(10);
    bal->MonitorarBalanca(true);
    bal->Ativar();
    // The test never deletes bal itself: the handler owns that, and ASan reports a double free or
    // any later use.
    ASSERT_TRUE(teste::EsperarAte([&] { return liberou.load(); }, 5s));
  }
  // The detached threads' last steps run after the handler returns.
  std::this_thread::sleep_for(100ms);
}

}  // namespace
}  // namespace tarvex
