// The price per kilogram and the operator commands, on a scripted scale: the bytes on the wire,
// the answers that count as accepted, the log lines, and the component left as it was found.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "scale/drivers/toledo.h"
#include "scale/tvx_bal.h"
#include "tests/scale/apoio_balanca.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using teste::BalancaRoteirizada;

const std::string kAck(1, ACK), kNak(1, NAK);

std::string QuadroDe(const std::string& digitos) {
  return STX + digitos + ETX;
}

TEST(PrecoKgTest, QuadroArredondaOsCentesimosECortaEmSeisDigitos) {
  const struct {
    std::int64_t dezMilesimos;
    const char* digitos;
  } casos[] = {
      {125000, "001250"},                        // 12.5
      {12340, "000123"},                         // 1.234
      {40, "000000"},                            // 0.004
      {99999900, "999999"},                      // 9999.99
      {123456700, "123456"},                     // 12345.67: the first six digits of 1234567
      {0, "000000"},         {12350, "000124"},  // 1.235: half goes up
      {12349, "000123"},                         // 1.2349
      {100000000, "100000"},                     // 10000.00: seven digits, cut
  };
  for (const auto& caso : casos)
    EXPECT_EQ(QuadroPrecoKg(caso.dezMilesimos), QuadroDe(caso.digitos)) << caso.dezMilesimos;
  EXPECT_THROW(QuadroPrecoKg(-10000), ErroBalanca);
  EXPECT_EQ(CentesimosDoPreco(-12350), -124);
}

TEST(PrecoKgTest, SoACKSozinhoEAceitoESilencioEsgotaOTempo) {
  const struct {
    std::vector<Roteiro::Pedaco> resposta;
    bool aceito;
  } casos[] = {
      {{{kAck}}, true},
      {{{kAck + "x"}}, false},
      {{{kNak}}, false},
      {{{"\x02"
         "001250\x03"}},
       false},
  };
  for (const auto& caso : casos) {
    BalancaRoteirizada balanca(TTvxBALModelo::balToledo);
    balanca.roteiro->Trocar({QuadroDe("001250"), caso.resposta});
    EXPECT_EQ(balanca.bal.EnviarPrecoKg(125000, 500), caso.aceito);
    // Opening purges, and so does the price before it is sent.
    EXPECT_EQ(balanca.roteiro->Eventos(),
              (std::vector<std::string>{"limpar", "limpar", "pedido " + QuadroDe("001250")}));
    EXPECT_EQ(balanca.linhas.size(), 2u);  // the banner and the frame: no answer line
    EXPECT_TRUE(std::regex_match(balanca.linhas.back(),
                                 std::regex(R"( - \d\d:\d\d:\d\d:\d\d\d TX -> \x02001250\x03)")))
        << balanca.linhas.back();
  }
  BalancaRoteirizada calada(TTvxBALModelo::balToledo);
  calada.roteiro->Calar(QuadroDe("001250"));
  EXPECT_THROW(calada.bal.EnviarPrecoKg(125000, 50), ErroTempoEsgotado);
}

// An inactive component is opened for the price and closed again, also when it fails; an active
// one stays open.
TEST(PrecoKgTest, AtivacaoVoltaAoQueEraMesmoDepoisDeErro) {
  for (bool ativo : {false, true}) {
    SCOPED_TRACE(ativo);
    BalancaRoteirizada balanca(TTvxBALModelo::balToledo);
    if (ativo) balanca.bal.Ativar();
    balanca.roteiro->Responder(QuadroDe("000999"), kAck).Calar(QuadroDe("000999"));
    EXPECT_TRUE(balanca.bal.EnviarPrecoKg(99900, 200));
    EXPECT_EQ(balanca.bal.Ativo(), ativo);
    EXPECT_THROW(balanca.bal.EnviarPrecoKg(99900, 20), ErroTempoEsgotado);
    EXPECT_EQ(balanca.bal.Ativo(), ativo);
    EXPECT_THROW(balanca.bal.EnviarPrecoKg(-1, 20), ErroBalanca);
    EXPECT_EQ(balanca.bal.Ativo(), ativo);
    EXPECT_EQ(balanca.roteiro->Pedidos(), 2);
  }
}

TEST(PrecoKgTest, ModeloSemPrecoFalhaComSeuNomeENadaEnvia) {
  for (auto modelo : {TTvxBALModelo::balToledo2090, TTvxBALModelo::balGenerica}) {
    BalancaRoteirizada balanca(modelo);
    const std::string nome(RegistroDoModelo(modelo).modeloStr);
    try {
      balanca.bal.EnviarPrecoKg(125000, 100);
      ADD_FAILURE() << "sem erro";
    } catch (const ErroSemFuncionalidade& erro) {
      EXPECT_EQ(std::string(erro.what()), "Modelo " + nome + " não possui essa funcionalidade");
    }
    EXPECT_FALSE(balanca.bal.Ativo());
    EXPECT_EQ(balanca.roteiro->Pedidos(), 0);
  }
}

TEST(ComandosTest, UmByteCadaSemLimparNemLerELogadoComSeuTexto) {
  const struct {
    ComandoOperador comando;
    const char* nome;
    const char* byte;
    const char* log;
  } casos[] = {
      {ComandoOperador::AtivarTara, "AtivarTara", "T", " Ativar Tara"},
      {ComandoOperador::DesativarTara, "DesativarTara", "T", " Desativar Tara"},
      {ComandoOperador::ZerarDispositivo, "ZerarDispositivo", "Z", " Zerar Dispositivo"},
      {ComandoOperador::LigarDisplay, "LigarDisplay", "L", " LigarDisplay"},
      {ComandoOperador::DesligarDisplay, "DesligarDisplay", "L", " DesligarDisplay"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(ComandoDoNome(caso.nome), caso.comando);
    EXPECT_EQ(NomeDoComando(caso.comando), caso.nome);
    BalancaRoteirizada balanca(TTvxBALModelo::balToledo);
    balanca.bal.Ativar();
    balanca.roteiro->Calar(caso.byte);
    // Something the scale sent by itself stays for the next read: a command does not purge.
    balanca.roteiro->Transmitir("x");
    balanca.bal.EnviarComando(caso.comando);
    EXPECT_EQ(balanca.roteiro->Eventos(),
              (std::vector<std::string>{"limpar", std::string("pedido ") + caso.byte}));
    EXPECT_EQ(balanca.bal.Device().BytesParaLer(), 1);
    ASSERT_EQ(balanca.linhas.size(), 2u);
    EXPECT_TRUE(std::regex_match(balanca.linhas.back(),
                                 std::regex(std::string(R"( - \d\d:\d\d:\d\d:\d\d\d)") + caso.log)))
        << balanca.linhas.back();
  }
  EXPECT_FALSE(ComandoDoNome("ativartara"));
  EXPECT_FALSE(ComandoDoNome(""));
}

TEST(ComandosTest, ModeloSemComandosOuComponenteFechadoNadaEnvia) {
  BalancaRoteirizada semComandos(TTvxBALModelo::balToledoBCS21);
  semComandos.bal.Ativar();
  try {
    semComandos.bal.EnviarComando(ComandoOperador::ZerarDispositivo);
    ADD_FAILURE() << "sem erro";
  } catch (const ErroSemFuncionalidade& erro) {
    EXPECT_EQ(std::string(erro.what()), "Modelo Toledo BCS21 não possui essa funcionalidade");
  }
  EXPECT_EQ(semComandos.roteiro->Pedidos(), 0);

  // The caller opens the component for a command; a closed one is not opened behind its back.
  BalancaRoteirizada fechada(TTvxBALModelo::balToledo);
  EXPECT_THROW(fechada.bal.EnviarComando(ComandoOperador::AtivarTara), ErroDispositivo);
  EXPECT_FALSE(fechada.bal.Ativo());
  EXPECT_EQ(fechada.roteiro->Pedidos(), 0);
}

}  // namespace
}  // namespace tarvex
