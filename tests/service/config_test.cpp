/*
 * Checks how CarregarConfig turns the INI file into the service, scale and webhook settings held
 * in the shared test context, and what CriarConfigPadrao writes. Each test gets a fresh temporary
 * folder in SetUp. DefinirCaminhos derives the file paths from that folder, and all three configs
 * are reset, so any value seen after a load came either from the text written by Carregar or from
 * the loader's own defaults. The table test works through the per-key fallbacks: which texts count
 * as true, when integers and reals fall back to their defaults, and how the terminator is split
 * into a text form and a character form. Regional settings are reset around each test because
 * reading a real number follows the decimal separator.
 */
#include "service/nucleo/config.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/regional.h"
#include "service/aplicacao/inicializar.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;

class Configuracao : public ::testing::Test {
 protected:
  // Order matters here. The folder must be set as DirConfigurado before DefinirCaminhos derives
  // ArqConfigINI from it. The configs are cleared because the context lives for the whole process
  // and would otherwise keep values from an earlier test.
  void SetUp() override {
    DefinirRegional(Regional{});
    teste::ContextoDoTeste().DirConfigurado = pasta.Caminho().string();
    DefinirCaminhos(teste::ContextoDoTeste());
    teste::ContextoDoTeste().ConfigService.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
  }
  // Restores the default regional settings so that a test which changed the decimal separator does
  // not affect the next one.
  void TearDown() override { DefinirRegional(Regional{}); }

  // Overwrites the configured INI file with the given text, then loads it into the context.
  void Carregar(const std::string& texto) {
    GravarArquivo(teste::ContextoDoTeste().ArqConfigINI, texto);
    CarregarConfig(teste::ContextoDoTeste());
  }

  // Holds the INI file and the folders derived from it, for the length of one test.
  teste::PastaTemporaria pasta;
};

// CriarConfigPadrao writes only the [Service] section. Every scale value checked below is
// therefore a load default, such as BaudRate 9600 and the terminator "#3", whose character form is
// 3.
TEST_F(Configuracao, ArquivoCriadoTemSoOServiceEOsPadroesCarregam) {
  CriarConfigPadrao(teste::ContextoDoTeste());
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI),
            "[Service]\n"
            "Porta=50994\n"
            "AtivarLog=S\n"
            "MonitorarBalancaManual=N\n"
            "IntervaloLeituraPesoMonitoraManual=500\n"
            "IntervaloPosEnvioPesoAPI=1500\n"
            "IntervaloVerificaBalanca=5000\n"
            "PeriodoArmazenamentoLog=15\n");
  // Reads back the file just created. It has no [Balanca] section, so every scale field comes from
  // the loader.
  CarregarConfig(teste::ContextoDoTeste());
  auto s = teste::ContextoDoTeste().ConfigService.Copia();
  auto b = teste::ContextoDoTeste().ConfigBalanca.Copia();
  EXPECT_EQ(s.Porta, 50994);
  EXPECT_TRUE(s.AtivarLog);
  EXPECT_FALSE(s.MonitorarBalancaManual);
  EXPECT_EQ(s.IntervaloLeituraPesoMonitoraManual, 500);
  EXPECT_EQ(s.IntervaloPosEnvioPesoAPI, 1500);
  EXPECT_EQ(s.IntervaloVerificaBalanca, 5000);
  EXPECT_EQ(s.PeriodoArmazenamentoLog, 15);
  // Versao does not come from the file, yet the load must still fill it.
  EXPECT_FALSE(s.Versao.empty());
  EXPECT_EQ(b.Modelo, 0);
  EXPECT_EQ(b.Porta, "");
  EXPECT_EQ(b.BaudRate, 9600);
  EXPECT_EQ(b.DataBits, 8);
  EXPECT_EQ(b.CaracterTerminator, "#3");
  EXPECT_EQ(b.CharCaracterTerminator, 3);
  EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029);
  EXPECT_EQ(b.PesoMinimoEnvioKG, 0.005);
  EXPECT_EQ(b.TimeOutLePeso, 3000);
  EXPECT_EQ(b.IntervaloMonitorarMs, 200);
  EXPECT_EQ(b.QtdTentativasLeituraErro, 3);
  EXPECT_EQ(b.IntervaloTentativasLeitura, 1000);
  EXPECT_EQ(b.QtdConsistirPesoZeroMonitor, 2);

  // Once a file exists, a second CriarConfigPadrao must leave its content untouched.
  GravarArquivo(teste::ContextoDoTeste().ArqConfigINI, "[Service]\nPorta=1\n");
  CriarConfigPadrao(teste::ContextoDoTeste());
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI), "[Service]\nPorta=1\n")
      << "an existing file is kept";
}

// With no file at all the read defaults apply. IntervaloLeituraPesoMonitoraManual reads as 300
// here, while the created file holds 500.
TEST_F(Configuracao, ArquivoAusenteDaOsPadroesDeLeitura) {
  CarregarConfig(teste::ContextoDoTeste());
  auto s = teste::ContextoDoTeste().ConfigService.Copia();
  EXPECT_EQ(s.Porta, 50994);
  EXPECT_TRUE(s.AtivarLog);
  EXPECT_EQ(s.IntervaloLeituraPesoMonitoraManual, 300);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigWebHook.Copia().URL, "");
}

// Each case loads a small INI text and checks the fields it affects. AtivarLog is true only when
// the key is missing or holds forms such as "s" or "True"; an empty value, "sim" and "1" all give
// false. Intervals fall back to 5000 when zero, negative or unreadable, and accept hex forms:
// 0x3E8 gives 1000 and $10 gives 16. Porta has no fallback for 0 but takes the default when empty.
TEST_F(Configuracao, PadroesEFallbacksPorChave) {
  struct Caso {
    const char* legenda;
    const char* texto;
    std::function<void(const TConfigService&, const TConfigBalanca&)> verificar;
  };
  const Caso casos[] = {
      {"AtivarLog missing is true", "[Service]\nPorta=1\n",
       [](auto& s, auto&) { EXPECT_TRUE(s.AtivarLog); }},
      {"AtivarLog empty is false", "[Service]\nAtivarLog=\n",
       [](auto& s, auto&) { EXPECT_FALSE(s.AtivarLog); }},
      {"AtivarLog=sim is false", "[Service]\nAtivarLog=sim\n",
       [](auto& s, auto&) { EXPECT_FALSE(s.AtivarLog); }},
      {"AtivarLog=s is true", "[Service]\nAtivarLog=s\n",
       [](auto& s, auto&) { EXPECT_TRUE(s.AtivarLog); }},
      {"AtivarLog=True is true", "[Service]\nAtivarLog=True\n",
       [](auto& s, auto&) { EXPECT_TRUE(s.AtivarLog); }},
      {"AtivarLog=1 is false", "[Service]\nAtivarLog=1\n",
       [](auto& s, auto&) { EXPECT_FALSE(s.AtivarLog); }},
      {"interval 0 falls back", "[Service]\nIntervaloVerificaBalanca=0\n",
       [](auto& s, auto&) { EXPECT_EQ(s.IntervaloVerificaBalanca, 5000); }},
      {"interval -5 falls back", "[Service]\nIntervaloVerificaBalanca=-5\n",
       [](auto& s, auto&) { EXPECT_EQ(s.IntervaloVerificaBalanca, 5000); }},
      {"interval abc falls back", "[Service]\nIntervaloVerificaBalanca=abc\n",
       [](auto& s, auto&) { EXPECT_EQ(s.IntervaloVerificaBalanca, 5000); }},
      {"interval in hex", "[Service]\nIntervaloVerificaBalanca=0x3E8\n",
       [](auto& s, auto&) { EXPECT_EQ(s.IntervaloVerificaBalanca, 1000); }},
      {"interval with $", "[Service]\nIntervaloPosEnvioPesoAPI=$10\n",
       [](auto& s, auto&) { EXPECT_EQ(s.IntervaloPosEnvioPesoAPI, 16); }},
      {"Porta 0 has no fallback", "[Service]\nPorta=0\n",
       [](auto& s, auto&) { EXPECT_EQ(s.Porta, 0); }},
      {"Porta with blanks", "[Service]\nPorta=  8080  \n",
       [](auto& s, auto&) { EXPECT_EQ(s.Porta, 8080); }},
      {"Porta empty takes the default", "[Service]\nPorta=\n",
       [](auto& s, auto&) { EXPECT_EQ(s.Porta, 50994); }},
      {"scale port trimmed", "[Balanca]\nPorta=  COM3  \n",
       [](auto&, auto& b) {
         // Loading stores the trimmed port in both Porta and PortaOld.
         EXPECT_EQ(b.Porta, "COM3");
         EXPECT_EQ(b.PortaOld, "COM3");
       }},
      {"tolerance 0", "[Balanca]\nMargemToleranciaPesoKG=0\n",
       [](auto&, auto& b) { EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029); }},
      {"tolerance negative", "[Balanca]\nMargemToleranciaPesoKG=-1.5\n",
       [](auto&, auto& b) { EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029); }},
      {"tolerance text", "[Balanca]\nMargemToleranciaPesoKG=abc\n",
       [](auto&, auto& b) { EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029); }},
      {"tolerance with the other separator", "[Balanca]\nMargemToleranciaPesoKG=0,01\n",
       [](auto&, auto& b) { EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029); }},
      {"tolerance read", "[Balanca]\nMargemToleranciaPesoKG=0.01\nPesoMinimoEnvioKG=1E-2\n",
       [](auto&, auto& b) {
         // With the default point separator both 0.01 and the exponent form 1E-2 are read. The
         // comma form in the case above falls back to 0.0029 instead.
         EXPECT_EQ(b.MargemToleranciaPesoKG, 0.01);
         EXPECT_EQ(b.PesoMinimoEnvioKG, 0.01);
       }},
      {"terminator #13", "[Balanca]\nCaracterTerminator=#13\n",
       [](auto&, auto& b) {
         // '#' followed by a number sets the character from that number and keeps the text as
         // written. The '$' hex form also works: #$0D gives 13.
         EXPECT_EQ(b.CharCaracterTerminator, 13);
         EXPECT_EQ(b.CaracterTerminator, "#13");
       }},
      {"terminator #$0D", "[Balanca]\nCaracterTerminator=#$0D\n",
       [](auto&, auto& b) { EXPECT_EQ(b.CharCaracterTerminator, 13); }},
      {"terminator #abc", "[Balanca]\nCaracterTerminator=#abc\n",
       [](auto&, auto& b) {
         // An unreadable code after '#' gives character 0, while the text is kept as written.
         EXPECT_EQ(b.CharCaracterTerminator, 0);
         EXPECT_EQ(b.CaracterTerminator, "#abc");
       }},
      {"terminator #65539 keeps the low 16 bits", "[Balanca]\nCaracterTerminator=#65539\n",
       [](auto&, auto& b) { EXPECT_EQ(b.CharCaracterTerminator, 3); }},
      {"terminator |", "[Balanca]\nCaracterTerminator=|\n",
       [](auto&, auto& b) {
         // A single character that is not in the '#code' form is used directly, and the text form
         // is left empty.
         EXPECT_EQ(b.CharCaracterTerminator, u'|');
         EXPECT_EQ(b.CaracterTerminator, "");
       }},
      {"terminator #", "[Balanca]\nCaracterTerminator=#\n",
       [](auto&, auto& b) {
         // A lone '#' has no code after it, so it is taken as the literal character '#'.
         EXPECT_EQ(b.CharCaracterTerminator, u'#');
         EXPECT_EQ(b.CaracterTerminator, "");
       }},
      {"terminator empty", "[Balanca]\nCaracterTerminator=\n",
       [](auto&, auto& b) {
         // An empty value falls back to "#3", which gives character 3; a quoted run of blanks
         // falls back the same way.
         EXPECT_EQ(b.CaracterTerminator, "#3");
         EXPECT_EQ(b.CharCaracterTerminator, 3);
       }},
      {"terminator blanks", "[Balanca]\nCaracterTerminator=\"   \"\n",
       [](auto&, auto& b) { EXPECT_EQ(b.CaracterTerminator, "#3"); }},
      {"serial values kept as read", "[Balanca]\nModelo=2\nBaudRate=0\nParity=7\n",
       [](auto&, auto& b) {
         // Serial values are not range-checked: BaudRate 0 and Parity 7 are stored exactly as
         // read.
         EXPECT_EQ(b.Modelo, 2);
         EXPECT_EQ(b.BaudRate, 0);
         EXPECT_EQ(b.Parity, 7);
       }},
  };
  // ConfigBalanca is reset before each case so that an earlier case's scale values cannot carry
  // over. SCOPED_TRACE labels any failure with the case's legend.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.legenda);
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    Carregar(c.texto);
    c.verificar(teste::ContextoDoTeste().ConfigService.Copia(),
                teste::ContextoDoTeste().ConfigBalanca.Copia());
  }
}

// With a comma as the decimal separator, "0,01" reads as 0.01. The point form "0.5" is unreadable
// and falls back to the 0.005 default.
TEST_F(Configuracao, RealSegueOSeparadorRegional) {
  DefinirRegional(Regional{',', '.', '/', ':'});
  Carregar("[Balanca]\nMargemToleranciaPesoKG=0,01\nPesoMinimoEnvioKG=0.5\n");
  auto b = teste::ContextoDoTeste().ConfigBalanca.Copia();
  EXPECT_EQ(b.MargemToleranciaPesoKG, 0.01);
  EXPECT_EQ(b.PesoMinimoEnvioKG, 0.005) << "a point is not the decimal separator here";
}

// Once AtivarLogTxt is on, ArqLogTxt is set under DirLogs and keeps that path after a reload with
// it off. Status, Ocupacao, StatusOld and APIOffline are run-time fields that a reload must leave
// alone.
TEST_F(Configuracao, ArqLogTxtECamposDeExecucaoSobrevivemARecarga) {
  Carregar("[Balanca]\nAtivarLogTxt=S\n");
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().ArqLogTxt,
            teste::ContextoDoTeste().DirLogs + "logBal.txt");
  // Simulates state that is set at run time between the two loads.
  teste::ContextoDoTeste().ConfigBalanca.Alterar([](TConfigBalanca& b) {
    b.Status = "Conectado";
    b.Ocupacao = "livre";
    b.StatusOld = "Conectado";
  });
  teste::ContextoDoTeste().ConfigWebHook.Alterar([](TConfigWebHook& w) { w.APIOffline = true; });
  Carregar("[Balanca]\nAtivarLogTxt=N\n[Webhook]\nURL= http://x \n");
  auto b = teste::ContextoDoTeste().ConfigBalanca.Copia();
  EXPECT_EQ(b.ArqLogTxt, teste::ContextoDoTeste().DirLogs + "logBal.txt");
  EXPECT_EQ(b.Status, "Conectado");
  EXPECT_EQ(b.Ocupacao, "livre");
  EXPECT_EQ(b.StatusOld, "Conectado");
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigWebHook.Copia().APIOffline);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigWebHook.Copia().URL, "http://x")
      << "blanks around a value are dropped";
}

// The helpers take their arguments in different orders. InteiroPositivoOuPadrao takes the value
// first, so (-1, 5) gives 5. RealPositivoOuPadrao takes the default first, so (0.0029, 0.0) gives
// 0.0029. TextoOuPadrao falls back only when the text is all blanks or control characters;
// otherwise it returns the text untrimmed.
TEST(RegrasDeValor, FormasDeTextoEDeNumero) {
  EXPECT_EQ(BoolParaTexto(true), "S");
  EXPECT_EQ(BoolParaTexto(false), "N");
  EXPECT_EQ(TextoOuPadrao("  ", "#3"), "#3");
  EXPECT_EQ(TextoOuPadrao("\t\x01", "#3"), "#3");
  EXPECT_EQ(TextoOuPadrao(" x ", "#3"), " x ");
  EXPECT_EQ(InteiroPositivoOuPadrao(-1, 5), 5);
  EXPECT_EQ(InteiroPositivoOuPadrao(1, 5), 1);
  EXPECT_EQ(RealPositivoOuPadrao(0.0029, 0.0), 0.0029);
  EXPECT_EQ(RealPositivoOuPadrao(0.0029, 0.5), 0.5);
}

}  // namespace
}  // namespace tarvex
