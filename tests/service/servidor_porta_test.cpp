/*
 * Tests how the HTTP server's listener follows the configured port. The fixture installs a fresh
 * server and a file log in the shared test context, and each test changes the port through the
 * config and the `PortaServAlterada` flag. It then checks that `VerificarPortaServidor` moves or
 * shuts down the listener, and that `IniciarServidor` refuses an out-of-range port and keeps the
 * old one. A death test shows that moving to a busy port ends the process with code 1. A
 * standalone test checks that two `ServidorHttp` objects cannot listen on one port at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/api/rotas_api.h"
#include "service/aplicacao/server_initializer.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

// The listener as the service owns it: the service's server, its flags and a log in a folder of
// the test's own.
class PortaDoServidor : public ::testing::Test {
 protected:
  // The log is defined before the server is built and its routes are installed, and it writes into
  // this test's own folder, where `Log()` later searches.
  void SetUp() override {
    teste::ContextoDoTeste().LogServico.Definir(
        std::make_shared<TLogger>(ldFile, (pasta.Caminho() / "").string(), ""));
    teste::ServicoDoTeste().Servidor().Definir(std::make_shared<ServidorHttp>(
        ServidorHttp::PastaSwaggerUiPadrao(), LimitesConexao{}, &teste::ContextoDoTeste()));
    InitializeAPIs(*teste::ServicoDoTeste().Servidor().Obter(), TratadoresApi{});
  }

  // Clears the shared context so the next test starts with no running port and no pending change.
  // The server is removed before the log it may still write to.
  void TearDown() override {
    teste::ServicoDoTeste().Servidor().Retirar();
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().PortaServRun = 0;
    teste::ContextoDoTeste().PortaServAlterada = false;
  }

  // Raising the flag is what asks `VerificarPortaServidor` to act; the tests expect that call to
  // lower it again.
  void ConfigurarPorta(int porta) {
    teste::ContextoDoTeste().ConfigService.Alterar([porta](TConfigService& c) { c.Porta = porta; });
    teste::ContextoDoTeste().PortaServAlterada = true;
  }

  // Flushes first, then joins every file in the folder whose name ends in `_Servico.log`. It is
  // read again after each step so lines written in between are included.
  std::string Log() const {
    DescarregarLog(teste::ContextoDoTeste());
    std::string texto;
    for (const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
      if (e.path().filename().string().ends_with("_Servico.log"))
        texto += teste::LerArquivo(e.path());
    return texto;
  }

  teste::PastaTemporaria pasta;
};

TEST_F(PortaDoServidor, MudancaDePortaMoveOuDesligaOServidor) {
  int primeira = teste::PortaLivre();
  teste::ServicoDoTeste().IniciarServidor(primeira);
  EXPECT_EQ(teste::ContextoDoTeste().PortaServRun, primeira);
  EXPECT_TRUE(teste::AceitaConexao(primeira));

  int segunda = teste::PortaLivre();
  ConfigurarPorta(segunda);
  teste::ServicoDoTeste().VerificarPortaServidor();
  EXPECT_EQ(teste::ContextoDoTeste().PortaServRun, segunda);
  EXPECT_FALSE(teste::ContextoDoTeste().PortaServAlterada);
  EXPECT_TRUE(teste::AceitaConexao(segunda));
  EXPECT_FALSE(teste::AceitaConexao(primeira));

  // 70000 is above the highest TCP port, so the server stays on `segunda` and only a log line
  // records the refusal.
  teste::ServicoDoTeste().IniciarServidor(70000);
  EXPECT_EQ(teste::ContextoDoTeste().PortaServRun, segunda);
  EXPECT_NE(Log().find("Porta inválida para o servidor HTTP: 70000"), std::string::npos) << Log();

  ConfigurarPorta(0);
  teste::ServicoDoTeste().VerificarPortaServidor();
  EXPECT_EQ(teste::ContextoDoTeste().PortaServRun, 0);
  EXPECT_FALSE(teste::ContextoDoTeste().PortaServAlterada);
  EXPECT_FALSE(teste::ServicoDoTeste().Servidor().Obter()->Escutando());
  EXPECT_FALSE(teste::AceitaConexao(segunda));
  EXPECT_NE(Log().find("Servidor HTTP desligado: a porta 0 não é válida e nenhuma porta será "
                       "escutada."),
            std::string::npos)
      << Log();

  // Stops twice, the second time with no server installed, to show that neither call fails.
  teste::ServicoDoTeste().StopServer();
  teste::ServicoDoTeste().Servidor().Retirar();
  teste::ServicoDoTeste().StopServer();
}

// The second listener fails with `ErroPortaEmUso` and is left not listening. Once the first one
// stops, the same object can bind that port.
TEST(ServidorHttpEscuta, SegundoServidorNaMesmaPortaFalha) {
  ServidorHttp primeiro, segundo;
  int porta = teste::PortaLivre();
  primeiro.Escutar(porta);
  EXPECT_THROW(segundo.Escutar(porta), ErroPortaEmUso);
  EXPECT_FALSE(segundo.Escutando());
  primeiro.Parar();
  segundo.Escutar(porta);
  EXPECT_TRUE(teste::AceitaConexao(porta));
}

TEST_F(PortaDoServidor, MudancaParaPortaOcupadaEncerraOProcesso) {
  // The fixture's server is dropped so that only the child builds and starts one; the parent never
  // listens.
  teste::ServicoDoTeste().Servidor().Retirar();
  int ocupada = teste::PortaLivre();
  teste::PortaOcupada outroPrograma(ocupada);
  // The serving threads start in the child alone, so the fork of the death test is safe; so does
  // the log's writer, since nothing was logged before it.
  EXPECT_EXIT(
      {
        teste::ServicoDoTeste().Servidor().Definir(std::make_shared<ServidorHttp>(
            ServidorHttp::PastaSwaggerUiPadrao(), LimitesConexao{}, &teste::ContextoDoTeste()));
        teste::ServicoDoTeste().IniciarServidor(teste::PortaLivre());
        teste::ServicoDoTeste().IniciarServidor(ocupada);
      },
      ::testing::ExitedWithCode(1), "");
  // The child wrote into the fixture's folder, so the parent reads its log after the child has
  // exited with 1.
  std::string log = Log();
  EXPECT_NE(log.find("Falha ao iniciar o servidor: a porta " + std::to_string(ocupada) +
                     " já está em uso."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvex
