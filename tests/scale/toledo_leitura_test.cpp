// The Toledo models read through TTvxBAL::LePeso against the simulator: every state each model
// sends, the multi-line models over a pseudo-terminal with their lines arriving in pieces.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/scale/apoio_balanca.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using simulacao::SituacaoBalanca;
using teste::SimuladorBalancaTeste;

// Must stay equal to the "--peso" value Opcoes passes: the simulator plays the weight on its
// command line, while the expected readings are computed from this constant.
constexpr double kPeso = 12.5;

struct ModeloSimulado {
  TTvxBALModelo modelo;
  // Chooses the transport in Opcoes: a pseudo-terminal with --pty, otherwise TCP with --tcp 0.
  bool pseudoTerminal;
  // The answer starts this late, so its pieces are still arriving when the read begins.
  int atrasoMs = 0;
};

// Lets the parameterised tests print each case by its model's registry name.
std::ostream& operator<<(std::ostream& saida, const ModeloSimulado& caso) {
  return saida << RegistroDoModelo(caso.modelo).nome;
}

// With --tcp 0 no port is fixed here; the component later takes whatever simulador.Porta()
// reports.
std::vector<std::string> Opcoes(TTvxBALModelo modelo, bool pseudoTerminal, int atrasoMs) {
  std::vector<std::string> opcoes{"--modelo", std::to_string(static_cast<int>(modelo)),
                                  "--peso",   "12.5",
                                  "--atraso", std::to_string(atrasoMs)};
  if (pseudoTerminal)
    opcoes.push_back("--pty");
  else
    opcoes.insert(opcoes.end(), {"--tcp", "0"});
  return opcoes;
}

// A component of `modelo` on a simulator of the same model, active until the end of the test.
struct BalancaSimulada {
  // simulador is declared before bal, so it is built first and its port exists when the body sets
  // it; bal is destroyed first, so the component ends before its simulator.
  BalancaSimulada(TTvxBALModelo modelo, bool pseudoTerminal, int atrasoMs = 0)
      : simulador(Opcoes(modelo, pseudoTerminal, atrasoMs)) {
    bal.Modelo(modelo);
    bal.Porta(simulador.Porta());
    bal.Ativar();
  }
  SimuladorBalancaTeste simulador;
  TTvxBAL bal;
};

class LeituraToledoTest : public testing::TestWithParam<ModeloSimulado> {};

TEST_P(LeituraToledoTest, LePesoDeCadaSituacaoQueOModeloEnvia) {
  const auto [modelo, pseudoTerminal, atrasoMs] = GetParam();
  const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(modelo);
  ASSERT_NE(perfil, nullptr);
  std::optional<teste::EsperasDoProduto> esperas;
  // Emplaced only for a profile that sends its frame in pieces (pedaco > 0) and is not read in
  // lines; it lives until the end of the test.
  if (perfil->pedaco > 0 && !perfil->EmLinhas()) esperas.emplace();
  BalancaSimulada balanca(modelo, pseudoTerminal, atrasoMs);
  const std::pair<SituacaoBalanca, const char*> situacoes[] = {
      {SituacaoBalanca::Estavel, "estavel"},
      {SituacaoBalanca::Instavel, "instavel"},
      {SituacaoBalanca::Negativo, "negativo"},
      {SituacaoBalanca::Sobrecarga, "sobrecarga"}};
  int lidas = 0;
  for (const auto& [situacao, comando] : situacoes) {
    // Situations the model cannot send have no frame and are skipped, so lidas counts only the
    // reads made.
    if (!perfil->quadro(situacao, kPeso)) continue;
    SCOPED_TRACE(comando);
    ASSERT_EQ(balanca.simulador.Comando(comando), std::string("OK ") + comando);
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), perfil->leitura(situacao, kPeso));
    ++lidas;
  }
  EXPECT_GE(lidas, 1);
  // Each LePeso must cost exactly one request to the simulator: with three situations played,
  // lidas is 3 and so must Requisicoes be; a read that asked again would raise the count.
  EXPECT_EQ(balanca.simulador.Requisicoes(), lidas);
}

INSTANTIATE_TEST_SUITE_P(Modelos, LeituraToledoTest,
                         testing::Values(ModeloSimulado{TTvxBALModelo::balToledo, false},
                                         ModeloSimulado{TTvxBALModelo::balToledo2090, true},
                                         ModeloSimulado{TTvxBALModelo::balToledo2180, true, 30},
                                         ModeloSimulado{TTvxBALModelo::balToledo9091_8530_8540,
                                                        false},
                                         ModeloSimulado{TTvxBALModelo::balToledo2090N, false},
                                         ModeloSimulado{TTvxBALModelo::balToledoBCS21, false},
                                         ModeloSimulado{TTvxBALModelo::balToledoTi420, true, 30}));

TEST(LeituraToledoProtocoloTest, LogTrazOProtocoloEOAvisoDeDuasCasasFicaParaAsLeiturasSeguintes) {
  teste::PastaTemporaria pasta;
  BalancaSimulada balanca(TTvxBALModelo::balToledo, false);
  balanca.bal.ArqLOG((pasta / "balanca.log").string());

  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 12.5);
  ASSERT_EQ(balanca.simulador.Comando("protocolo C"), "OK protocolo");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 12.5);
  // P03 says two decimals in its status A, for itself alone; the A frame's flag stays.
  ASSERT_EQ(balanca.simulador.Comando("protocolo P03-2casas"), "OK protocolo");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 12.5);
  ASSERT_EQ(balanca.simulador.Comando("protocolo A-2casas"), "OK protocolo");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 12.5);
  // The B frame still counts thousandths ('012500'); the driver now divides by 100.
  ASSERT_EQ(balanca.simulador.Comando("protocolo B"), "OK protocolo");
  EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 125);
  // An unknown protocol name is answered with ERRO; no read follows it.
  EXPECT_EQ(balanca.simulador.Comando("protocolo Z"), "ERRO protocolo desconhecido: Z");

  // Called before the file is read, so every line checked below is already in it.
  balanca.bal.DescarregarLog();
  const std::string log = teste::LerArquivo(pasta / "balanca.log");
  const std::string p03 =
      "\x02"
      "-0 012500000000\r";
  // The first read, made before any protocolo command, was of this P03 frame; its log line holds
  // the weight, the raw frame and the frame kind.
  EXPECT_NE(log.find("              UltimoPesoLido: 12.5 - Resposta: " + p03 +
                     " - Protocolo: Protocolo P03\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" - Protocolo: Protocolo C\r\n"), std::string::npos);
  EXPECT_NE(log.find("UltimoPesoLido: 125 - Resposta: \x02"
                     "012500\x03 - Protocolo: Protocolo B"),
            std::string::npos);
}

// Reads what the scale sent by itself with the driver's own read, no request.
double LerSemPedido(TTvxBAL& bal, int milissegundos) {
  // Goes straight to the driver: no request is sent, it only listens for the given time and
  // returns the last weight it read.
  return bal.ComBAL([&](TTvxBALClass& driver) {
    driver.LeSerial(milissegundos);
    return driver.UltimoPesoLido();
  });
}

TEST(LeituraToledo2180Test, SoAsTresUltimasLinhasPrecisamConcordarEUmaLinhaQueFaltaDaMenos9) {
  teste::PastaTemporaria pasta;
  BalancaSimulada balanca(TTvxBALModelo::balToledo2180, true);
  balanca.bal.ArqLOG((pasta / "balanca.log").string());
  ASSERT_EQ(balanca.simulador.Comando("silencio"), "OK silencio");

  // Five lines with the 1.26 second, outside the last three, so the read gives 1.25 and keeps the
  // last line, without its CR, as the answer.
  ASSERT_EQ(balanca.simulador.Comando("bruto `01.250\\r`01.260\\r`01.250\\r`01.250\\r`01.250\\r"),
            "OK bruto");
  EXPECT_DOUBLE_EQ(LerSemPedido(balanca.bal, 1000), 1.25);
  EXPECT_EQ(balanca.bal.UltimaResposta(), "`01.250");

  ASSERT_EQ(balanca.simulador.Comando("bruto `01.250\\r`01.250\\r`01.250\\r`01.260\\r`01.250\\r"),
            "OK bruto");
  // Here the 1.26 is fourth, inside the last three, so the read gives kPesoInstavel.
  EXPECT_DOUBLE_EQ(LerSemPedido(balanca.bal, 1000), kPesoInstavel);

  // Only four lines: the fifth never comes, so the read gives kSemLeitura; it must end within one
  // time-out of 300 ms, well under the 1.5 s that five waits would take.
  ASSERT_EQ(balanca.simulador.Comando("bruto `01.250\\r`01.250\\r`01.250\\r`01.250\\r"),
            "OK bruto");
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(LerSemPedido(balanca.bal, 300), kSemLeitura);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 900ms) << "one time-out, not five";
  EXPECT_EQ(balanca.bal.UltimaResposta(), "`01.250");

  balanca.bal.DescarregarLog();
  const std::string log = teste::LerArquivo(pasta / "balanca.log");
  std::size_t linhasRecebidas = 0;
  for (std::size_t i = 0; (i = log.find(" RX <- `01.2", i)) != std::string::npos; ++i)
    ++linhasRecebidas;
  // 5 + 5 + 4 = 14 lines were received across the three reads, each logged on its own.
  EXPECT_EQ(linhasRecebidas, 14u);
  // The failed read is logged with -1 as the weight and the last whole line it received as the
  // answer.
  EXPECT_NE(log.find("              UltimoPesoLido: -1 - Resposta: `01.250\r\n"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace tarvex
