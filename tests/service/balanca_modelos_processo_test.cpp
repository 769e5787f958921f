// ServiceTarvex on the simulator of each single-request model: GET /api/v1/peso answers the
// simulated weight through the model's request, wait and interpretation. The Marte reads by
// positions that the service never sets, so it answers 0 whatever the scale weighs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// Ordinal is written both to Modelo= in config.ini and to the simulator's --modelo; nome names the
// test case; esperado is the weight the route must answer.
struct ModeloNoServico {
  int ordinal;
  const char* nome;
  double esperado;
};

// Lets gtest print a case by its model name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& saida, const ModeloNoServico& caso) {
  return saida << caso.nome;
}

class BalancaModelosProcesso : public testing::TestWithParam<ModeloNoServico> {};

// Each case starts its own simulator at 3.75 and its own service on a free port, with only the
// Balanca model, port and read timeout set.
TEST_P(BalancaModelosProcesso, RotaDePesoRespondeOPesoDoSimulador) {
  const auto [ordinal, nome, esperado] = GetParam();
  const std::string modelo = std::to_string(ordinal);
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", modelo, "--peso", "3.75"});
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini", "[Service]\nPorta=" + std::to_string(porta) +
                                                 "\n[Balanca]\nModelo=" + modelo + "\nPorta=" +
                                                 simulador.Porta() + "\nTimeOutLePeso=1000\n");
  // The Saturno reads its decimal point only where it is the regional separator.
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()},
                          {"LC_ALL=C"});

  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_read_timeout(10);
  ASSERT_TRUE(teste::EsperarAte([&] { return cliente.Get("/test") != nullptr; }))
      << servico.Saida();
  auto resposta = cliente.Get("/api/v1/peso");
  ASSERT_TRUE(resposta);
  EXPECT_EQ(resposta->status, 200) << resposta->body;
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(resposta->body).at("peso").get<double>(), esperado)
      << resposta->body;
  // At least one request reached the simulator, so the weight came through the model's own
  // request.
  EXPECT_GE(simulador.Requisicoes(), 1);

  // Stops the service explicitly and requires a clean exit 0 within 10 s.
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PedidoUnico, BalancaModelosProcesso,
    testing::Values(
        ModeloNoServico{7, "balMagna", 3.75}, ModeloNoServico{8, "balDigitron", 3.75},
        ModeloNoServico{9, "balMagellan", 3.75}, ModeloNoServico{10, "balUranoPOP", 3.75},
        ModeloNoServico{14, "balSaturno", 3.75}, ModeloNoServico{15, "balAFTS", 3.75},
        ModeloNoServico{18, "balMicheletti", 3.75}, ModeloNoServico{19, "balAlfa", 3.75},
        ModeloNoServico{27, "balDigitron_UL", 3.75},
        ModeloNoServico{28, "balLibratekWT3000IR", 3.75},
        ModeloNoServico{30, "balWeightechWT27R_ETH", 3.75}, ModeloNoServico{31, "balCapital", 3.75},
        ModeloNoServico{32, "balMarte", 0}, ModeloNoServico{36, "balSiciliano", 3.75}),
    [](const testing::TestParamInfo<ModeloNoServico>& caso) {
      // The case name comes from nome, so each nome must be a valid gtest name (letters, digits,
      // underscores) and unique.
      return std::string(caso.param.nome);
    });

}  // namespace
}  // namespace tarvex
