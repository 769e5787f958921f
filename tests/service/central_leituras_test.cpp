/*
 * Tests CentralLeituras, which takes weights, readings and status from publishers and queues
 * events for each subscription. It queues only changes: a weight within the configured margin of
 * the last weight told, or a repeated code or status, adds nothing. Each event carries a rising Id
 * and its data in JSON, SSE and WebSocket forms. A new subscription first gets the current state.
 * Queues are bounded, so a slow subscriber loses older weights but keeps status events and the
 * latest weights. A wake-up callback fires once and not again until a take finds the queue empty.
 */
#include "service/nucleo/central_leituras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/nucleo/config.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

// Each test starts with the service name and a tolerance margin set; TearDown clears the scale
// config.
class CentralDeLeituras : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::ContextoDoTeste().NomeServico = "ServiceTarvex";
    TConfigBalanca b;
    // 0.0029 kg: 10.002 is within the margin of 10, while 10.003 is beyond it.
    b.MargemToleranciaPesoKG = 0.0029;
    teste::ContextoDoTeste().ConfigBalanca.Definir(b);
  }
  void TearDown() override { teste::ContextoDoTeste().ConfigBalanca.Definir({}); }

  static std::vector<std::string> Dados(Assinatura& assinatura) {
    std::vector<std::string> dados;
    // Drains the queue and strips the extra members with teste::SemFatos, so only the weight or
    // the code is compared.
    for (const auto& evento : assinatura.Retirar()) dados.push_back(teste::SemFatos(evento->Dados));
    return dados;
  }
};

TEST_F(CentralDeLeituras, SoMudancasChegamAosAssinantes) {
  struct Caso {
    const char* nome;
    std::vector<double> leituras;
    std::vector<std::string> esperado;
  };
  // Drift case: 10.002 is 0.002 from 10 and is not told, but 10.004 is 0.004 from the last weight
  // told (10), so it is. Codes compare by equality, so -1 twice gives one event.
  const Caso casos[] = {
      {"o mesmo peso lido de novo", {10.0, 10.0}, {R"({"peso":10})"}},
      {"dentro da margem", {10.0, 10.002}, {R"({"peso":10})"}},
      {"além da margem", {10.0, 10.003}, {R"({"peso":10})", R"({"peso":10.003})"}},
      // The margin counts from the last weight told, so a slow drift is told once it adds up.
      {"deriva que se acumula", {10.0, 10.002, 10.004}, {R"({"peso":10})", R"({"peso":10.004})"}},
      {"o mesmo código", {-1, -1}, {R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})"}},
      {"outro código",
       {-1, -10},
       {R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})",
        R"({"codigo":-10,"erro":"Sobrecarga de peso"})"}},
      {"de código a peso e de volta",
       {-1, 0, -1},
       {R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})", R"({"peso":0})",
        R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh central and subscription for each case, so no state carries over from the one
    // before.
    CentralLeituras central(teste::ContextoDoTeste());
    auto assinatura = central.Assinar();
    for (double leitura : caso.leituras) central.PublicarPeso(leitura);
    EXPECT_EQ(Dados(*assinatura), caso.esperado);
  }
}

TEST_F(CentralDeLeituras, EventosNasDuasFormasComIdsCrescentes) {
  CentralLeituras central(teste::ContextoDoTeste());
  auto assinatura = central.Assinar();
  central.PublicarStatus("Conectado");
  central.PublicarStatus("Conectado");
  central.PublicarPeso(1.25);
  central.PublicarStatus("Desconectado");
  auto eventos = assinatura->Retirar();
  // The repeated "Conectado" adds nothing, so the weight gets id 2 and the new status id 3.
  ASSERT_EQ(eventos.size(), 3u);
  EXPECT_EQ(eventos[0]->TextoSse, "id: 1\nevent: status\ndata: {\"Status\":\"Conectado\"}\n\n");
  EXPECT_EQ(teste::SemFatos(eventos[1]->Dados), R"({"peso":1.25})");
  EXPECT_EQ(eventos[1]->TextoSse, "id: 2\nevent: peso\ndata: " + eventos[1]->Dados + "\n\n");
  // The WebSocket form wraps the same data under "dados", next to the event name.
  EXPECT_EQ(eventos[1]->TextoWebSocket, R"({"evento":"peso","dados":)" + eventos[1]->Dados + "}");
  EXPECT_EQ(eventos[2]->TextoWebSocket, R"({"evento":"status","dados":{"Status":"Desconectado"}})");
}

TEST_F(CentralDeLeituras, QuemChegaRecebeOEstadoAtualPrimeiro) {
  CentralLeituras central(teste::ContextoDoTeste());
  central.PublicarPeso(2.0);
  central.PublicarStatus("Conectado");
  central.PublicarPeso(3.0);
  // Subscribing after three publications gives the current state: the last status and the last
  // weight, two events in all.
  auto assinatura = central.Assinar();
  auto eventos = assinatura->Retirar();
  ASSERT_EQ(eventos.size(), 2u);
  // In the order they were told: the status (id 2) before the weight that followed it (id 3).
  EXPECT_EQ(eventos[0]->Id, 2u);
  EXPECT_EQ(eventos[0]->Dados, R"({"Status":"Conectado"})");
  EXPECT_EQ(eventos[1]->Id, 3u);
  EXPECT_EQ(teste::SemFatos(eventos[1]->Dados), R"({"peso":3})");
}

// 2026-12-13 21:05:09.042 UTC
const auto kMomento =
    std::chrono::system_clock::time_point(std::chrono::milliseconds(1797195909042));

TEST_F(CentralDeLeituras, LeituraLevaSeusFatosAposOsMembrosDoPeso) {
  CentralLeituras central(teste::ContextoDoTeste());
  auto assinatura = central.Assinar();
  // A weight is marked stable and a code unstable; an empty scale id stays an empty string.
  central.PublicarLeitura({1.25, "CX1", kMomento});
  central.PublicarLeitura({-1, "CX1", kMomento + std::chrono::milliseconds(958)});
  central.PublicarLeitura({-10, "", kMomento + std::chrono::hours(24 * 19)});
  std::vector<std::string> dados;
  for (const auto& evento : assinatura->Retirar()) dados.push_back(evento->Dados);
  EXPECT_EQ(
      dados,
      (std::vector<std::string>{
          R"({"peso":1.25,"estavel":true,"idBalanca":"CX1","lidoEm":"2026-12-13T21:05:09.042Z"})",
          R"({"codigo":-1,"erro":"Peso inst\u00E1vel","estavel":false,"idBalanca":"CX1","lidoEm":"2026-12-13T21:05:10.000Z"})",
          R"({"codigo":-10,"erro":"Sobrecarga de peso","estavel":false,"idBalanca":"","lidoEm":"2027-01-01T21:05:09.042Z"})"}));
}

TEST_F(CentralDeLeituras, QuemChegaVeAHoraDaUltimaLeituraMesmoSemMudanca) {
  CentralLeituras central(teste::ContextoDoTeste());
  central.PublicarLeitura({3, "CX1", kMomento});
  // 3.001 is within 0.0029 of 3, so no change is told, yet UltimaLeitura already holds this
  // reading.
  central.PublicarLeitura({3.001, "CX1", kMomento + std::chrono::seconds(10)});
  ASSERT_TRUE(central.UltimaLeitura());
  EXPECT_EQ(central.UltimaLeitura()->Peso, 3.001);
  auto eventos = central.Assinar()->Retirar();
  ASSERT_EQ(eventos.size(), 1u);
  // The weight told is still the state; its time is the last reading's, not the change's.
  EXPECT_EQ(
      eventos[0]->Dados,
      R"({"peso":3.001,"estavel":true,"idBalanca":"CX1","lidoEm":"2026-12-13T21:05:19.042Z"})");
}

TEST_F(CentralDeLeituras, OMesmoEstadoReditoComSuaHoraUmaVezPorSegundo) {
  using std::chrono::milliseconds;
  CentralLeituras central(teste::ContextoDoTeste());
  auto assinatura = central.Assinar();
  // At 999 ms nothing is sent again; at 1000 ms a renewal goes out carrying that reading's weight
  // and time; at 1500 ms the reading is within the margin and inside the one-second window, so
  // nothing is sent.
  central.PublicarLeitura({3, "CX1", kMomento});
  central.PublicarLeitura({3, "CX1", kMomento + milliseconds(999)});
  central.PublicarLeitura({3.001, "CX1", kMomento + milliseconds(1000)});
  central.PublicarLeitura({3, "CX1", kMomento + milliseconds(1500)});
  auto eventos = assinatura->Retirar();
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_FALSE(eventos[0]->Renovacao);
  EXPECT_TRUE(eventos[1]->Renovacao);
  EXPECT_EQ(
      eventos[1]->Dados,
      R"({"peso":3.001,"estavel":true,"idBalanca":"CX1","lidoEm":"2026-12-13T21:05:10.042Z"})");
  // The margin still counts from the weight told as a change, not from the renewal.
  central.PublicarLeitura({3.003, "CX1", kMomento + milliseconds(1600)});
  // 3.003 − 3 = 0.003 exceeds 0.0029; measured from the renewal's 3.001 it would be 0.002 and
  // would not be told.
  EXPECT_EQ(teste::SemFatos(assinatura->Retirar().at(0)->Dados), R"({"peso":3.003})");
}

TEST_F(CentralDeLeituras, QuemNaoLePerdePesosAntigosNuncaOStatusNemOUltimo) {
  // Room for four subscribers, each with a queue of four events.
  CentralLeituras central(teste::ContextoDoTeste(), {.assinantes = 4, .fila = 4});
  auto parada = central.Assinar();
  auto ativa = central.Assinar();
  central.PublicarStatus("Conectado");
  ativa->Retirar();
  // ativa drains after each weight, so it never loses one.
  for (int i = 1; i <= 20; ++i) {
    central.PublicarPeso(i);
    EXPECT_EQ(ativa->Retirar().size(), 1u);
  }
  central.PublicarStatus("Desconectado");
  // parada keeps the first status, the last two weights and the final status in its four slots; 20
  // weights minus the 2 kept gives 18 discarded.
  EXPECT_EQ(Dados(*parada),
            (std::vector<std::string>{R"({"Status":"Conectado"})", R"({"peso":19})",
                                      R"({"peso":20})", R"({"Status":"Desconectado"})"}));
  EXPECT_EQ(parada->Descartados(), 18u);
  EXPECT_EQ(ativa->Descartados(), 0u);
}

TEST_F(CentralDeLeituras, AvisaUmaVezAteOAssinanteRetirar) {
  CentralLeituras central(teste::ContextoDoTeste());
  auto assinatura = central.Assinar();
  int avisos = 0;
  assinatura->DefinirAviso([&] { ++avisos; });
  central.PublicarPeso(1);
  central.PublicarPeso(2);
  // Two publications bring one call, because the subscriber counts as awake after the first.
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(assinatura->Retirar().size(), 2u);
  // Still taken as awake until a take finds the queue empty.
  central.PublicarPeso(3);
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(assinatura->Retirar().size(), 1u);
  // This empty take marks the subscriber as asleep, so weight 4 calls the callback again.
  EXPECT_TRUE(assinatura->Retirar().empty());
  central.PublicarPeso(4);
  EXPECT_EQ(avisos, 2);
  // After cancelling, publications reach neither the queue nor the callback.
  central.Cancelar(assinatura);
  assinatura->Retirar();
  central.PublicarPeso(5);
  EXPECT_EQ(avisos, 2);
  EXPECT_TRUE(assinatura->Retirar().empty());
}

TEST_F(CentralDeLeituras, LimiteDeAssinantesEVagaQueSeAbre) {
  CentralLeituras central(teste::ContextoDoTeste(), {.assinantes = 3});
  std::vector<std::shared_ptr<Assinatura>> assinaturas;
  for (int i = 0; i < 3; ++i) assinaturas.push_back(central.Assinar());
  EXPECT_EQ(central.Assinantes(), 3u);
  // A fourth subscription over the limit of 3 returns nullptr; cancelling one frees a slot.
  EXPECT_EQ(central.Assinar(), nullptr);
  central.Cancelar(assinaturas.front());
  EXPECT_EQ(central.Assinantes(), 2u);
  EXPECT_NE(central.Assinar(), nullptr);
}

}  // namespace
}  // namespace tarvex
