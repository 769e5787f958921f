// The Toledo indicators' continuous output over a scripted scale: a frame that is cut or fails
// its checksum is never a weight, and the read goes on listening for the next whole frame within
// its time-out; a weight in pounds is told once in the log. The frames themselves, bit by bit,
// are rows of the three models' frame tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "scale/tvx_bal.h"
#include "tests/scale/apoio_balanca.h"
#include "tools/simulador/campos.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using simulacao::QuadroContinuoToledo;
using simulacao::StatusAContinuo;
using simulacao::StatusBContinuo;
using teste::BalancaRoteirizada;

const std::string kEnq(1, ENQ);
constexpr TTvxBALModelo kModelos[] = {TTvxBALModelo::balToledo, TTvxBALModelo::balToledo2090N,
                                      TTvxBALModelo::balToledo9091_8530_8540};

std::string Quadro(const std::string& peso, bool checksum = true,
                   char b = StatusBContinuo(simulacao::kContinuoKg)) {
  return QuadroContinuoToledo(StatusAContinuo(5), b, peso, "000000", checksum);
}

std::string ComChecksumErrado(std::string quadro) {
  quadro.back() = static_cast<char>((quadro.back() + 1) & 0x7F);
  return quadro;
}

TEST(LeituraContinuaTest, QuadroCortadoOuComChecksumErradoEsperaOProximoInteiro) {
  const std::string cortado = Quadro("001250").substr(0, 9);
  const std::pair<const char*, std::string> ruins[] = {
      {"cortado", cortado}, {"checksum errado", ComChecksumErrado(Quadro("001250"))}};
  for (auto modelo : kModelos) {
    for (const auto& [legenda, ruim] : ruins) {
      SCOPED_TRACE(std::string(RegistroDoModelo(modelo).nome) + ": " + legenda);
      BalancaRoteirizada balanca(modelo);
      balanca.roteiro->Trocar({kEnq, {{ruim, 0ms}, {Quadro("002500"), 150ms}}});
      EXPECT_DOUBLE_EQ(balanca.bal.LePeso(2000), 2.5);
      // Both pieces are in the traffic log as they arrived.
      EXPECT_EQ(std::count_if(balanca.linhas.begin(), balanca.linhas.end(),
                              [](const std::string& l) { return l.find(" RX <- ") != l.npos; }),
                2);
    }
  }
}

TEST(LeituraContinuaTest, SoQuadroRuimAteOFimDoTempoNaoEPeso) {
  for (auto modelo : kModelos) {
    SCOPED_TRACE(RegistroDoModelo(modelo).nome);
    BalancaRoteirizada balanca(modelo);
    const std::string cortado = Quadro("001250").substr(0, 12);
    balanca.roteiro->Responder(kEnq, cortado);
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(300), kSemLeitura);
    EXPECT_EQ(balanca.bal.UltimaResposta(), cortado);
  }
}

TEST(LeituraContinuaTest, LibrasViramQuilosEOLogDizUmaVez) {
  for (auto modelo : kModelos) {
    SCOPED_TRACE(RegistroDoModelo(modelo).nome);
    BalancaRoteirizada balanca(modelo);
    const std::string libras = Quadro("002000", true, StatusBContinuo(0));
    balanca.roteiro->Responder(kEnq, libras).Responder(kEnq, libras);
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 2 * 0.45359237);
    EXPECT_DOUBLE_EQ(balanca.bal.LePeso(1000), 2 * 0.45359237);
    EXPECT_EQ(std::count(balanca.linhas.begin(), balanca.linhas.end(),
                         "O indicador envia o peso em libras (lb): convertido para quilos (kg)"),
              1);
  }
}

}  // namespace
}  // namespace tarvex
