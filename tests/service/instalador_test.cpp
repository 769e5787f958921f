// What the Windows installer asks of the program, run as the installer runs it: a first
// config.ini from the install's properties, and the address its Start-menu shortcuts open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/configuracao.h"
#include "tests/comum/apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

struct Execucao {
  std::optional<int> codigo;
  std::string saida;
};

Execucao Executar(const teste::PastaTemporaria& pasta, std::vector<std::string> argumentos) {
  argumentos.insert(argumentos.begin(),
                    {teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  teste::Processo processo(argumentos);
  Execucao e;
  e.codigo = processo.AguardarFim(10s);
  e.saida = processo.Saida();
  return e;
}

bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

// The new file has every key a new file has, the given ones replaced; a property given empty
// (the installer's command line left it out) keeps the default; the shortcut's address follows
// the port.
TEST(Instalador, ConfigInicialGravaAsPropriedadesNumArquivoNovo) {
  teste::PastaTemporaria pasta;
  const Execucao e = Executar(
      pasta, {"CONFIGINICIAL", "PORTA=8123", "MODELO=36", "PORTABALANCA=TCP:10.0.0.5:4001"});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  const TConfiguracao config = LerConfiguracao(pasta / "config.ini", Programa::Servico);
  EXPECT_EQ(config.Service.Porta, 8123);
  EXPECT_EQ(config.Balanca.Modelo, 36);
  EXPECT_EQ(config.Balanca.Porta, "TCP:10.0.0.5:4001");
  EXPECT_TRUE(Contem(teste::LerArquivo(pasta / "config.ini"), "IntervaloVerificaBalanca=5000"));

  const Execucao abrir = Executar(pasta, {"ABRIR", "/console"});
  EXPECT_EQ(abrir.codigo, 0) << abrir.saida;
  EXPECT_EQ(abrir.saida, "http://127.0.0.1:8123/console\n");

  teste::PastaTemporaria soModelo;
  ASSERT_EQ(Executar(soModelo, {"CONFIGINICIAL", "PORTA=", "MODELO=2", "PORTABALANCA="}).codigo, 0);
  const TConfiguracao padrao = LerConfiguracao(soModelo / "config.ini", Programa::Servico);
  EXPECT_EQ(padrao.Service.Porta, 50994);
  EXPECT_EQ(padrao.Balanca.Modelo, 2);
  EXPECT_EQ(padrao.Balanca.Porta, "");
}

// An upgrade or a reinstall with properties never changes the shop's settings.
TEST(Instalador, ConfigInicialNaoTocaUmConfigExistente) {
  teste::PastaTemporaria pasta;
  const std::string existente = "[Service]\r\nPorta=9000\r\n; do cliente\r\n";
  teste::GravarArquivo(pasta / "config.ini", existente);
  const Execucao e = Executar(pasta, {"CONFIGINICIAL", "PORTA=8123", "MODELO=2"});
  EXPECT_EQ(e.codigo, 0) << e.saida;
  EXPECT_EQ(teste::LerArquivo(pasta / "config.ini"), existente);
}

// A value the service could not use fails the install's step with a message naming the
// property, and leaves no file behind (the service would otherwise start on defaults).
TEST(Instalador, ConfigInicialRecusaValorInvalidoSemCriarArquivo) {
  const struct {
    std::string propriedade;
    std::string nome;
  } casos[] = {
      {"PORTA=0", "PORTA"},
      {"PORTA=65536", "PORTA"},
      {"PORTA=80a", "PORTA"},
      {"MODELO=37", "MODELO"},
      {"MODELO=-1", "MODELO"},
      {"MODELO=toledo", "MODELO"},
      {"PORTABALANCA=COM1\nX=1", "PORTABALANCA"},
  };
  for (const auto& caso : casos) {
    teste::PastaTemporaria pasta;
    const Execucao e = Executar(pasta, {"CONFIGINICIAL", caso.propriedade});
    EXPECT_EQ(e.codigo, 2) << caso.propriedade << ": " << e.saida;
    EXPECT_TRUE(Contem(e.saida, caso.nome + " inválid")) << caso.propriedade << ": " << e.saida;
    EXPECT_FALSE(std::filesystem::exists(pasta / "config.ini")) << caso.propriedade;
    EXPECT_FALSE(std::filesystem::exists(pasta / "Logs")) << caso.propriedade;
  }
}

// The shortcuts open the service where it listens: the loopback when it listens on every
// interface, its own address otherwise; a service without HTTP has no page to open.
TEST(Instalador, AbrirUsaAPortaEOEnderecoDoConfig) {
  const struct {
    std::string ini;
    int codigo;
    std::string saida;
  } casos[] = {
      {"[Service]\nPorta=8080\n", 0, "http://127.0.0.1:8080/monitor\n"},
      {"[Service]\nPorta=8080\nEnderecoEscuta=127.0.0.2\n", 0, "http://127.0.0.2:8080/monitor\n"},
      {"", 0, "http://127.0.0.1:50994/monitor\n"},
      {"[Service]\nPorta=0\n", 1, "Porta"},
  };
  for (const auto& caso : casos) {
    teste::PastaTemporaria pasta;
    if (!caso.ini.empty()) teste::GravarArquivo(pasta / "config.ini", caso.ini);
    const Execucao e = Executar(pasta, {"ABRIR", "/monitor"});
    EXPECT_EQ(e.codigo, caso.codigo) << caso.ini;
    if (caso.codigo == 0)
      EXPECT_EQ(e.saida, caso.saida) << caso.ini;
    else
      EXPECT_TRUE(Contem(e.saida, caso.saida)) << caso.ini << e.saida;
  }
}

}  // namespace
}  // namespace tarvex
