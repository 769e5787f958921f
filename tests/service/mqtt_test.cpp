// The [MQTT] section's routes and the publisher's pure parts: the base topic and the answer body.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/api/controladores.h"
#include "service/aplicacao/inicializar.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/saidas/publicador_mqtt.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;

// Each case traces one rule of the base topic. A nonblank Topico wins, trimmed of spaces and of
// its trailing slash: " loja12/caixa1/ " gives "loja12/caixa1". Otherwise the prefix shown is
// followed by the scale id. A blank id such as "  " falls back to the instance name passed last,
// "loja-doca".
TEST(TopicoBaseMqtt, TopicoSenaoIdBalancaSenaoNomeDaInstancia) {
  struct Caso {
    const char* topico;
    const char* idBalanca;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", "caixa1", "tarvex/caixa1"},
      {"", "  ", "tarvex/loja-doca"},
      {" loja12/caixa1/ ", "caixa1", "loja12/caixa1"},
      // An id must stay one level and never match as a wildcard.
      {"", "a/b+c#", "tarvex/a_b_c_"},
  };
  for (const Caso& c : casos) {
    // A fresh config for each case, so only Topico differs between cases.
    TConfigMqtt config;
    config.Topico = c.topico;
    EXPECT_EQ(TopicoBase(config, c.idBalanca, "loja-doca"), c.esperado) << c.topico << c.idBalanca;
  }
}

TEST(RespostaMqtt, CorpoDaRotaComOStatus) {
  EXPECT_EQ(CorpoDaResposta(200, R"({"enviado":true})"), R"({"enviado":true,"status":200})");
  EXPECT_EQ(CorpoDaResposta(409, R"({"erro":"n\u00E3o"})"), R"({"erro":"n\u00E3o","status":409})");
  EXPECT_EQ(CorpoDaResposta(500, "{}"), R"({"status":500})");
  EXPECT_EQ(CorpoDaResposta(400, "JSON inválido."), R"({"status":400})");
}

// Every test gets its own folder with a user and a password already saved. The context is shared
// by the whole test program, so TearDown removes the logger and clears the MQTT config before the
// next test.
class RotasMqtt : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::ContextoDoTeste().DirConfigurado = pasta.Caminho().string();
    DefinirCaminhos(teste::ContextoDoTeste());
    GravarArquivo(teste::ContextoDoTeste().ArqConfigINI,
                  "[Service]\nAtivarLog=S\n[MQTT]\nUsuario=loja\nSenha=s3nha\n");
    // The config is loaded before the logger is created, so the logger starts with AtivarLog=S and
    // writes to the file that the last test reads.
    CarregarConfig(teste::ContextoDoTeste());
    CriarLogger(teste::ContextoDoTeste());
  }
  void TearDown() override {
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().ConfigMqtt.Definir({});
  }
  teste::PastaTemporaria pasta;
};

// A client that edits what it read cannot see the password, and must not wipe it.
TEST_F(RotasMqtt, SenhaMascaradaNaRespostaEMantidaQuandoVoltaMascaradaOuAusente) {
  // GET shows the defaults for an unset field (port 1883, Comandos false) and hides the stored
  // password behind eight asterisks.
  EXPECT_EQ(TMqttController::GetMqtt(teste::ContextoDoTeste()).corpo,
            R"({"Servidor":"","Porta":1883,"Usuario":"loja","Senha":"********",)"
            R"("CertificadoCA":"","Topico":"","Comandos":false})");

  EXPECT_EQ(TMqttController::CadastrarMqtt(teste::ContextoDoTeste(),
                                           R"({"Usuario":"loja","Senha":"********"})")
                .status,
            201);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigMqtt.Copia().Senha, "s3nha");
  // When Senha is absent, the password is kept as well. Comandos sent as the string "true" is read
  // as true.
  EXPECT_EQ(TMqttController::CadastrarMqtt(teste::ContextoDoTeste(),
                                           R"({"Usuario":"loja","Comandos":"true"})")
                .status,
            201);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigMqtt.Copia().Senha, "s3nha");
  EXPECT_TRUE(teste::ContextoDoTeste().ConfigMqtt.Copia().Comandos);
  // The INI file holds the kept password itself, not the mask.
  EXPECT_NE(LerArquivo(teste::ContextoDoTeste().ArqConfigINI).find("Senha=s3nha\n"),
            std::string::npos);

  EXPECT_EQ(TMqttController::CadastrarMqtt(teste::ContextoDoTeste(), R"({"Senha":"nova"})").status,
            201);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigMqtt.Copia().Senha, "nova");
  // An empty password clears the one stored, and after that GET shows no mask, because nothing is
  // set.
  EXPECT_EQ(TMqttController::CadastrarMqtt(teste::ContextoDoTeste(), R"({"Senha":""})").status,
            201);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigMqtt.Copia().Senha, "");
  EXPECT_EQ(TMqttController::GetMqtt(teste::ContextoDoTeste()).corpo.find("********"),
            std::string::npos);

  // A port that is not a number fails the save with 500. The log written up to that point must
  // hold neither the old password nor the new one.
  EXPECT_EQ(TMqttController::CadastrarMqtt(teste::ContextoDoTeste(), R"({"Porta":"mil"})").status,
            500);
  const std::string log = LerArquivo(teste::ContextoDoTeste().LogServico.Obter()->ArquivoDoDia());
  EXPECT_EQ(log.find("s3nha"), std::string::npos);
  EXPECT_EQ(log.find("nova"), std::string::npos);
}

// A base topic MQTT cannot carry is told once, at the start, and MQTT stays off: nothing is
// tried against the broker, and no weight is published where none can be.
TEST_F(RotasMqtt, TopicoQueOMqttNaoAceitaDesligaOMqttComUmaLinha) {
  struct Caso {
    std::string base;
    std::string linha;
  };
  const Caso casos[] = {
      {"tarvex/caixa\x01",
       "MQTT: o tópico 'tarvex/caixa\\x01' contém caracteres de controle, que o MQTT não aceita. "
       "MQTT desligado até a configuração ser corrigida."},
      {"loja/\x7f", "MQTT: o tópico 'loja/\\x7F' contém caracteres de controle"},
      {"loja/\xC2\x85", "MQTT: o tópico 'loja/\xC2\x85' contém caracteres de controle"},
      // Not a control character, yet no UTF-8: the library refuses the last will.
      {"tarvex/\xff", "MQTT: a última vontade no tópico 'tarvex/\xff/servico' foi recusada ("},
  };
  TConfigMqtt config;
  config.Servidor = "127.0.0.1";
  // Port 1 on the loopback address. The expected log line for each case is the only MQTT line, so
  // no connection attempt may add another.
  config.Porta = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.base);
    const auto logger = teste::ContextoDoTeste().LogServico.Obter();
    // The day's log is removed, so only the lines of this case are counted.
    std::filesystem::remove(logger->ArquivoDoDia());
    {
      PublicadorMqtt publicador(teste::ContextoDoTeste(), config, c.base,
                                std::make_shared<CentralLeituras>(teste::ContextoDoTeste()), {});
    }
    // Flushes the logger's buffered lines to the file.
    logger->Descarregar();
    std::vector<std::string> mqtt;
    for (const std::string& linha : teste::Linhas(LerArquivo(logger->ArquivoDoDia())))
      if (linha.find("MQTT:") != std::string::npos) mqtt.push_back(linha);
    // Exactly one MQTT line is expected. On a failure, the last line found is printed.
    ASSERT_EQ(mqtt.size(), 1u) << (mqtt.empty() ? "" : mqtt.back());
    EXPECT_NE(mqtt[0].find(c.linha), std::string::npos) << mqtt[0];
  }
}

}  // namespace
}  // namespace tarvex
