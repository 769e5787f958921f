// ServiceTarvex on the simulator of each repeating and listening model: GET "/api/v1/peso"
// answers the simulator's weight, a repeating model that stays unstable for three requests is
// read as the weight it settles on, and with MonitorarBalanca a scale that transmits by itself
// reaches the webhook without a request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "scale/modelos.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/robustez/servico_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using teste::ServicoEmTeste;
using teste::SimuladorBalancaTeste;

// modelo picks both the simulator's protocol and Modelo= in the config. repete marks the models
// that are also tested on settling after unstable answers.
struct ModeloNoServico {
  TTvxBALModelo modelo;
  bool repete;
};

// Prints the registry name, so failures name the model.
std::ostream& operator<<(std::ostream& saida, const ModeloNoServico& caso) {
  return saida << RegistroDoModelo(caso.modelo).nome;
}

// The enum's integer, as written to --modelo and to Modelo=.
std::string Ordinal(TTvxBALModelo modelo) {
  return std::to_string(static_cast<int>(modelo));
}

// The weight the service answers, or the answer itself when it is no weight.
std::string PesoDoServico(ServicoEmTeste& servico) {
  // Re-serializing the member keeps the comparison textual, so 12.5 becomes "12.5". A missing
  // answer or a non-200 body is returned as text, so the EXPECT shows it.
  auto resposta = servico.Cliente().Get("/api/v1/peso");
  if (!resposta) return "sem resposta";
  if (resposta->status != 200) return resposta->body;
  return nlohmann::json::parse(resposta->body).at("peso").dump();
}

class ModeloNoServicoTest : public testing::TestWithParam<ModeloNoServico> {};

// The service is configured only through the Balanca section given here.
TEST_P(ModeloNoServicoTest, PesoDaApiEOPesoDaBalancaEOQueElaAssenta) {
  const auto [modelo, repete] = GetParam();
  SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", Ordinal(modelo), "--peso", "12.5"});
  ServicoEmTeste servico("[Balanca]\nModelo=" + Ordinal(modelo) + "\nPorta=" + simulador.Porta() +
                         "\nTimeOutLePeso=3000\n");
  ASSERT_TRUE(servico.Pronto()) << servico.Proc().Saida();
  EXPECT_EQ(PesoDoServico(servico), "12.5") << servico.Log();
  // A model whose registry entry has no request is a listening model: the simulator must count no
  // requests for it.
  if (RegistroDoModelo(modelo).leitura.pedido.empty()) {
    EXPECT_EQ(simulador.Requisicoes(), 0) << "a listening model sends nothing";
  }
  if (!repete) return;
  // The decimal comma in "peso 7,25" is the simulator's input form. "instavel 3" makes the next
  // three answers unstable.
  ASSERT_EQ(simulador.Comando("peso 7,25"), "OK peso");
  ASSERT_EQ(simulador.Comando("instavel 3"), "OK instavel 3");
  // Counted from here: three unstable answers plus the settled one make 4 requests for a single
  // GET.
  const long antes = simulador.Requisicoes();
  EXPECT_EQ(PesoDoServico(servico), "7.25") << servico.Log();
  EXPECT_EQ(simulador.Requisicoes() - antes, 4) << "three unstable answers, then the settled one";
}

INSTANTIATE_TEST_SUITE_P(Modelos, ModeloNoServicoTest,
                         testing::Values(ModeloNoServico{TTvxBALModelo::balFilizola, true},
                                         ModeloNoServico{TTvxBALModelo::balUrano, true},
                                         ModeloNoServico{TTvxBALModelo::balUranoUDC, true},
                                         ModeloNoServico{TTvxBALModelo::balRinnert, true},
                                         ModeloNoServico{TTvxBALModelo::balMuller, true},
                                         ModeloNoServico{TTvxBALModelo::balWeightechWT1000, true},
                                         ModeloNoServico{TTvxBALModelo::balMarelCG62XL, true},
                                         ModeloNoServico{TTvxBALModelo::balWeightechWT3000_ABS,
                                                         true},
                                         ModeloNoServico{TTvxBALModelo::balWeighTRUTest, true},
                                         ModeloNoServico{TTvxBALModelo::balLucasTec, false},
                                         ModeloNoServico{TTvxBALModelo::balLider, false},
                                         ModeloNoServico{TTvxBALModelo::balLibratek, false},
                                         ModeloNoServico{TTvxBALModelo::balPrecision, false},
                                         ModeloNoServico{TTvxBALModelo::balLenkeLK2500, false}));

// MonitorarBalanca=S with a 100 ms interval, and a webhook endpoint "peso" that the receiver sees
// as target "/peso".
TEST(MonitoramentoEscutaProcesso, OQueABalancaTransmiteSozinhaChegaAoWebhook) {
  teste::ReceptorWebhook receptor;
  SimuladorBalancaTeste simulador(
      {"--tcp", "0", "--modelo", Ordinal(TTvxBALModelo::balLider), "--peso", "4.75"});
  ServicoEmTeste servico("[Balanca]\nModelo=" + Ordinal(TTvxBALModelo::balLider) +
                         "\nPorta=" + simulador.Porta() +
                         "\nMonitorarBalanca=S\nIntervaloMonitorarMs=100\n"
                         "[Webhook]\nURL=" +
                         receptor.Endereco() + "\nEndpointEnvioPeso=peso\n");
  ASSERT_TRUE(servico.Pronto()) << servico.Proc().Saida();
  auto pesosRecebidos = [&] {
    std::vector<double> pesos;
    for (const auto& r : receptor.Recebidas())
      if (r.alvo == "/peso") pesos.push_back(nlohmann::json::parse(r.corpo).at("peso"));
    return pesos;
  };
  // Waits up to 15 s for at least two weights. Each must be 4.75 and the log must show it with
  // three decimals. The simulator must have no requests, so every weight came from what the scale
  // sent on its own.
  ASSERT_TRUE(teste::EsperarAte([&] { return pesosRecebidos().size() >= 2; }, 15s))
      << servico.Log();
  for (double peso : pesosRecebidos()) EXPECT_DOUBLE_EQ(peso, 4.75);
  EXPECT_TRUE(servico.LogTem("Peso recebido: 4.750"));
  EXPECT_EQ(simulador.Requisicoes(), 0);
}

}  // namespace
}  // namespace tarvex
