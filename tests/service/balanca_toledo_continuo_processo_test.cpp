// ServiceTarvex reading the Toledo indicators' continuous output from the simulator, for the
// three models that read it: each status of the frame reaches GET /api/v1/peso as the weight or
// its code, and a frame that is cut or fails its checksum is never a weight.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The suite's parameter; gtest prints it by the model's registered name.
struct ModeloContinuo {
  TTvxBALModelo modelo;
  // The simulator's command that makes the model's frames the continuous output, if any.
  const char* protocolo;
};

// Lets gtest show the parameter by the model's name instead of its raw bytes.
std::ostream& operator<<(std::ostream& saida, const ModeloContinuo& caso) {
  return saida << RegistroDoModelo(caso.modelo).nome;
}

// The simulator's command that plays the table row with this legend.
std::string Tabela(TTvxBALModelo modelo, const std::string& legenda) {
  // Rows are searched in the model's simulated profile and numbered from 1 in the command, so
  // index 0 becomes "tabela 1".
  const auto* perfil = simulacao::PerfilSimuladoDe(modelo);
  for (std::size_t i = 0; perfil && i < perfil->quadros.size(); ++i)
    if (legenda == perfil->quadros[i].legenda) return "tabela " + std::to_string(i + 1);
  // When the profile or the legend is missing, the test fails here and the empty command then
  // fails the OK check.
  ADD_FAILURE() << "no row " << legenda;
  return {};
}

class BalancaToledoContinuoProcesso : public testing::TestWithParam<ModeloContinuo> {};

TEST_P(BalancaToledoContinuoProcesso, CadaSituacaoChegaComSeuCodigo) {
  const auto [modelo, protocolo] = GetParam();
  // The model's ordinal is what both the simulator and config.ini take as Modelo.
  const std::string ordinal = std::to_string(static_cast<int>(modelo));
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", ordinal, "--peso", "3.75"});
  if (protocolo) {
    // For models whose continuous output needs it, the simulator is first switched to that
    // protocol.
    ASSERT_EQ(simulador.Comando(std::string("protocolo ") + protocolo), "OK protocolo");
  }
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  // One read attempt and a 600 ms timeout, so the code cases answer well within the client's 10 s
  // read timeout.
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\nPorta=" + std::to_string(porta) +
                           "\n[Balanca]\nModelo=" + ordinal + "\nPorta=" + simulador.Porta() +
                           "\nTimeOutLePeso=600\nQtdTentativasLeituraErro=1\n");
  teste::Processo servico({teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()},
                          {"LC_ALL=C"});
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_read_timeout(10);
  // Waits until the HTTP server answers /test; on failure the service's output is printed.
  ASSERT_TRUE(teste::EsperarAte([&] { return cliente.Get("/test") != nullptr; }))
      << servico.Saida();

  struct Caso {
    std::vector<std::string> comandos;
    double esperado;
  };
  // Cases run in order on one simulator state: "tara 1" then "negativo" gives the negative code,
  // and the next case clears the tare and returns to stable before setting 2.5. The pound row
  // expects 1.25 lb × 0.45359237, about 0.567 kg.
  const Caso casos[] = {
      {{"estavel"}, 3.75},
      {{"instavel"}, kPesoInstavel},
      {{"sobrecarga"}, kSobrecarga},
      {{"tara 1", "negativo"}, kPesoNegativo},
      {{"tara 0", "estavel", "peso 2,5"}, 2.5},
      {{Tabela(modelo, "contínuo: ponto 4, duas casas")}, 12.5},
      {{Tabela(modelo, "contínuo: libras, convertidas")}, 1.25 * 0.45359237},
      {{Tabela(modelo, "contínuo: checksum errado")}, kSemLeitura},
      {{Tabela(modelo, "contínuo: cortado antes do CR")}, kSemLeitura},
      {{Tabela(modelo, "contínuo: líquido negativo")}, kPesoNegativo},
  };
  for (const auto& caso : casos) {
    for (const auto& comando : caso.comandos) {
      SCOPED_TRACE(comando);
      // rfind at position 0 checks that the reply starts with OK.
      ASSERT_EQ(simulador.Comando(comando).rfind("OK", 0), 0u);
    }
    SCOPED_TRACE(caso.comandos.back());
    auto resposta = cliente.Get("/api/v1/peso");
    ASSERT_TRUE(resposta);
    const auto corpo = nlohmann::json::parse(resposta->body);
    // Non-negative expectations are weights sent with status 200; negative ones are codes sent
    // with status 500 in the "codigo" member.
    if (caso.esperado >= 0) {
      EXPECT_EQ(resposta->status, 200) << resposta->body;
      EXPECT_DOUBLE_EQ(corpo.value("peso", -100.0), caso.esperado) << resposta->body;
    } else {
      EXPECT_EQ(resposta->status, 500) << resposta->body;
      // The code compares as an int; a bad checksum or a cut frame both give kSemLeitura.
      EXPECT_EQ(corpo.value("codigo", 0), static_cast<int>(caso.esperado)) << resposta->body;
    }
  }

  // SIGTERM must end the service with exit status 0 within 10 s.
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Modelos, BalancaToledoContinuoProcesso,
                         testing::Values(ModeloContinuo{TTvxBALModelo::balToledo, nullptr},
                                         ModeloContinuo{TTvxBALModelo::balToledo2090N, "continuo"},
                                         ModeloContinuo{TTvxBALModelo::balToledo9091_8530_8540,
                                                        "continuo"}),
                         [](const testing::TestParamInfo<ModeloContinuo>& caso) {
                           // Test names come from the model's registered name.
                           return std::string(RegistroDoModelo(caso.param.modelo).nome);
                         });

}  // namespace
}  // namespace tarvex
