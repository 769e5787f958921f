#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "service/aplicacao/servico_tarvex.h"
#include "service/nucleo/logger.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

// One of the services: its folder with its config.ini, its simulated scale and its port.
struct Instancia {
  explicit Instancia(const std::string& peso)
      : simulador({"--tcp", "0", "--modelo", "2", "--peso", peso}), porta(teste::PortaLivre()) {
    teste::GravarArquivo(pasta / "config.ini", "[Service]\nPorta=" + std::to_string(porta) +
                                                   "\nAtivarLog=S\n[Balanca]\nModelo=2\nPorta=" +
                                                   simulador.Porta() + "\nTimeOutLePeso=400\n");
    servico.Contexto().DirConfigurado = pasta.Caminho().string();
  }

  // The weight the service answers, once it answers the one expected: its scale opens on its
  // own thread after the start.
  std::string PesoQuandoFor(const std::string& esperado) {
    std::string corpo;
    teste::EsperarAte([&] {
      httplib::Client cliente("127.0.0.1", porta);
      cliente.set_read_timeout(5);
      auto resposta = cliente.Get("/api/v1/peso");
      corpo = resposta ? resposta->body : "";
      return corpo == esperado;
    });
    return corpo;
  }

  std::string Log() {
    std::string texto;
    for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs"))
      if (e.path().filename().string().ends_with("_Servico.log"))
        texto += teste::LerArquivo(e.path());
    return texto;
  }

  teste::PastaTemporaria pasta;
  teste::SimuladorBalancaTeste simulador;
  int porta;
  // Last, so it stops first, while its scale and folder are still there.
  ServicoTarvex servico;
};

TEST(DoisServicos, NoMesmoProcessoCadaUmLeSuaBalancaEParaSozinho) {
  Instancia caixa("1.25");
  Instancia doca("2.5");
  caixa.servico.IniciarServico();
  doca.servico.IniciarServico();

  EXPECT_EQ(caixa.PesoQuandoFor(R"({"peso":1.25})"), R"({"peso":1.25})");
  EXPECT_EQ(doca.PesoQuandoFor(R"({"peso":2.5})"), R"({"peso":2.5})");
  // Each reports its own port in its own folder's log.
  DescarregarLog(caixa.servico.Contexto());
  DescarregarLog(doca.servico.Contexto());
  const std::string swagger = "Acesso ao Swagger: http://localhost:";
  EXPECT_NE(caixa.Log().find(swagger + std::to_string(caixa.porta)), std::string::npos);
  EXPECT_EQ(caixa.Log().find(swagger + std::to_string(doca.porta)), std::string::npos);
  EXPECT_NE(doca.Log().find(swagger + std::to_string(doca.porta)), std::string::npos);

  caixa.servico.Finalizar();
  EXPECT_FALSE(teste::AceitaConexao(caixa.porta));
  EXPECT_EQ(doca.PesoQuandoFor(R"({"peso":2.5})"), R"({"peso":2.5})");
}

}  // namespace
}  // namespace tarvex
