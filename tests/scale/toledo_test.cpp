// The self-checkout Toledo driver (balToledo): the frame kind it records, the frame it keeps as
// the answer, and the two-decimals flag that stays with the driver object. Its frames, one by
// one, are in its frame table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scale/drivers/toledo.h"
#include "scale/tvx_bal.h"
#include "tests/scale/apoio_balanca.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using simulacao::SituacaoBalanca;
using teste::RegionalDeTeste;

constexpr auto kToledo = TTvxBALModelo::balToledo;
const std::string kStx(1, STX), kEtx(1, ETX), kCr(1, CR);

//  A: CR 21 after the STX, weight at 3 to 8, the decimals flag in the 9th byte.
//    STX 0 0 0 1 2 5 0 f 0 0 0 0 0 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
std::string QuadroA(const std::string& campo, char flag = '0') {
  return kStx + "0" + campo + flag + std::string(12, '0') + kCr;
}

//  P03: CR 16 after the STX, the decimals flag in the 2nd byte, weight at 5 to 10.
//    STX f 0 0 0 0 1 2 5 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 17
std::string QuadroP03(const std::string& campo, char flag = '0') {
  return kStx + flag + "00" + campo + "000000" + kCr;
}

//  Eth: "02" after the STX, weight at s+6, ETX at s+60.
std::string QuadroEth(const std::string& campo, int distanciaETX = 60) {
  return kStx + "02" + "abc" + campo +
         std::string(static_cast<std::size_t>(distanciaETX) - 12, '0') + kEtx;
}

std::string QuadroB(const std::string& campo) {
  return kStx + campo + kEtx;
}

std::string QuadroC(const std::string& campo) {
  return kStx + campo + kCr;
}

template <class Acao>
auto ComToledo(TTvxBAL& bal, Acao&& acao) {
  return bal.ComBAL(
      [&](TTvxBALClass& driver) { return acao(dynamic_cast<TTvxBALToledo&>(driver)); });
}

TEST(ToledoTest, ReconheceOTipoDoQuadroEGuardaOUltimo) {
  RegionalDeTeste regional(',');
  const std::pair<std::string, const char*> casos[] = {
      {QuadroB("001250"), "Protocolo B"},     {QuadroC("  1.250"), "Protocolo C"},
      {QuadroP03("001250"), "Protocolo P03"}, {QuadroA("001250"), "Protocolo A"},
      {QuadroEth("001250"), "Protocolo Eth"},
  };
  for (const auto& [resposta, protocolo] : casos) {
    TTvxBAL bal;
    bal.Modelo(kToledo);
    EXPECT_EQ(ComToledo(bal, [](auto& d) { return d.Protocolo(); }), "Não Definido");
    bal.InterpretarRepostaPeso(resposta);
    EXPECT_EQ(ComToledo(bal, [](auto& d) { return d.Protocolo(); }), protocolo) << resposta;
    // A C field without CR does not confirm its kind: the last one recognised stays.
    bal.InterpretarRepostaPeso(kStx + "  1.250");
    EXPECT_EQ(ComToledo(bal, [](auto& d) { return d.Protocolo(); }), protocolo);
  }
}

TEST(ToledoTest, EthGuardaOQuadroDaSTXAteAETXComoResposta) {
  TTvxBAL bal;
  bal.Modelo(kToledo);
  const std::string quadro = QuadroEth("001250");
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("lixo" + quadro + "resto"), 1.25);
  EXPECT_EQ(bal.UltimaResposta(), quadro.substr(0, quadro.size() - 1));
}

// One driver object reads a sequence of answers: once an A or P03 frame has carried the
// two-decimals flag, every later field without separator is divided by 100, of any kind.
TEST(ToledoTest, AvisoDeDuasCasasValeParaAsRespostasSeguintesDoMesmoDriver) {
  struct Passo {
    std::string resposta;
    double esperado;
    int decimais;
  };
  const std::pair<const char*, std::vector<Passo>> sequencias[] = {
      {"A avisa",
       {{QuadroB("001250"), 1.25, 1000},
        {QuadroA("001250", '8'), 12.5, 100},
        {QuadroB("001250"), 12.5, 100},
        {QuadroC("1.250"), 1.25, 100},   // with a separator the divisor does not matter
        {QuadroA("001250"), 12.5, 100},  // a frame without the flag does not undo it
        {QuadroP03("0012.5"), 12.5, 100}}},
      // A P03 frame outside the indicators' continuous output (a decimal point in its digits)
      // still carries the flag; one of the continuous output has its decimals in status A,
      // where bit 3 is the increment, and leaves the divisor alone.
      {"P03 avisa",
       {{QuadroP03("01.250"), 1.25, 1000},
        {QuadroP03("001250", '8'), 125000, 1000},
        {QuadroP03("01.250", '8'), 1.25, 100},
        {QuadroC("1250"), 12.5, 100},
        {QuadroEth("001250"), 12.5, 100}}},
      // '8' (bit 3 set) at the 2nd and the 9th byte of frames of other kinds.
      {"B e C não avisam",
       {{QuadroB("89999888"), 89999.888, 1000},
        {QuadroC("89999888"), 89999.888, 1000},
        {QuadroB("001250"), 1.25, 1000}}},
  };
  RegionalDeTeste regional(',');
  for (const auto& [legenda, passos] : sequencias) {
    SCOPED_TRACE(legenda);
    TTvxBAL bal;
    bal.Modelo(kToledo);
    for (const auto& passo : passos) {
      EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(passo.resposta), passo.esperado)
          << passo.resposta;
      EXPECT_EQ(ComToledo(bal, [](auto& d) { return d.Decimais(); }), passo.decimais);
    }
  }
}

TEST(ToledoTest, TrocaDeModeloComecaUmDriverNovo) {
  TTvxBAL bal;
  bal.Modelo(kToledo);
  bal.InterpretarRepostaPeso(QuadroA("001250", '8'));
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(QuadroB("001250")), 12.5);
  bal.Modelo(TTvxBALModelo::balGenerica);
  bal.Modelo(kToledo);
  EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(QuadroB("001250")), 1.25);
  EXPECT_EQ(ComToledo(bal, [](auto& d) { return d.Protocolo(); }), "Protocolo B");
}

// Only balToledo offers the self-checkout commands and the price; callers find the commands by
// the driver's class.
TEST(ToledoTest, SoOToledoEUmSelfCheckout) {
  for (const auto& registro : ModelosBalanca()) {
    if (!registro.criar) continue;
    TTvxBAL bal;
    bal.Modelo(registro.modelo);
    const bool selfCheckout = bal.ComBAL([](TTvxBALClass& driver) {
      return dynamic_cast<TTvxBALSelfCheckout*>(&driver) != nullptr;
    });
    EXPECT_EQ(selfCheckout, registro.modelo == kToledo) << registro.nome;
    // The row says so too, for callers that offer the commands and the price.
    EXPECT_EQ(registro.capacidades.comandos, selfCheckout) << registro.nome;
    EXPECT_EQ(registro.capacidades.preco, selfCheckout) << registro.nome;
  }
}

// Every frame kind the simulator plays for balToledo reads, through a driver that has seen no
// other kind, as the weight or the code of its situation.
TEST(ToledoTest, CadaTipoDeQuadroDoSimuladorLeComoEsperado) {
  const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(kToledo);
  ASSERT_NE(perfil, nullptr);
  ASSERT_GE(perfil->variantes.size(), 7u);
  for (char separador : {'.', ','}) {
    RegionalDeTeste regional(separador);
    for (const auto& variante : perfil->variantes) {
      TTvxBAL bal;
      bal.Modelo(kToledo);
      for (auto situacao : {SituacaoBalanca::Estavel, SituacaoBalanca::Instavel,
                            SituacaoBalanca::Negativo, SituacaoBalanca::Sobrecarga}) {
        for (double peso : {0.0, 1.25, 12.5, 150.005}) {
          auto quadro = variante.quadro(situacao, peso);
          ASSERT_TRUE(quadro) << variante.nome;
          SCOPED_TRACE(std::string(variante.nome) + ": " + *quadro);
          EXPECT_NEAR(bal.InterpretarRepostaPeso(*quadro), variante.leitura(situacao, peso), 1e-9);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvex
