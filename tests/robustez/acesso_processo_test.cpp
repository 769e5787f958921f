/*
 * Runs ServiceTarvex as a separate process and checks what network clients can and cannot make it
 * do. A port posted to the scale API that names a file, a printer or anything else is refused with
 * 400, and the disk and config are left untouched. The API token is required on every route and is
 * never echoed in responses or the log. A new token takes effect only after /paramupdate. The
 * AcessoHttps fixture writes its own TLS config per test, reaches the service with curl over
 * HTTPS, and reads the service log from the Logs folder.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>

#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/robustez/servico_apoio.h"

namespace tarvex::teste {
namespace {

using namespace std::chrono_literals;

// What a client on the network may make the service do with the scale's port: a file named by a
// POST must never be created or written, however the client then asks for a weight.
TEST(AcessoProcesso, PortaDeArquivoOuImpressoraPorPostNaoTocaNoDisco) {
  // Porta points at port 1 with one retry and 200 ms timeouts, so any weight read fails quickly
  // without a device.
  ServicoEmTeste servico(
      "IntervaloVerificaBalanca=200\n[Balanca]\nModelo=2\nPorta=TCP:127.0.0.1:1\n"
      "QtdTentativasLeituraErro=1\nTimeOutLePeso=200\n");
  ASSERT_TRUE(servico.Pronto());
  const std::string antes = LerArquivo(servico.Config());
  const auto alvo = servico.Pasta() / "invadido.txt";
  auto cliente = servico.Cliente();
  for (const std::string& porta :
       {"FILE:" + alvo.string(), alvo.string(), std::string("RAW:") + alvo.string(),
        std::string("*"), std::string("LPT1"), std::string("qualquer-coisa")}) {
    auto r = cliente.Post("/api/v1/balanca", R"({"Modelo":2,"Porta":")" + porta + "\"}",
                          "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << porta;
    EXPECT_NE(r->body.find("aceita pela API"), std::string::npos) << r->body;
    // A weight read and a /paramupdate after each refused POST would open the port if the value
    // had been stored.
    cliente.Get("/api/v1/peso");
    cliente.Get("/paramupdate");
  }
  EXPECT_FALSE(std::filesystem::exists(alvo));
  EXPECT_EQ(LerArquivo(servico.Config()), antes);
  auto balanca = cliente.Get("/api/v1/balanca");
  ASSERT_TRUE(balanca);
  EXPECT_NE(balanca->body.find(R"("Porta":"TCP:127.0.0.1:1")"), std::string::npos);
}

TEST(AcessoProcesso, TokenPedidoEmTudoENuncaMostrado) {
  ServicoEmTeste servico("TokenAPI=s3gr3d0-da-loja\n");
  ASSERT_TRUE(servico.Pronto());
  auto cliente = servico.Cliente();
  const httplib::Headers token{{"Authorization", "Bearer s3gr3d0-da-loja"}};
  auto sem = cliente.Get("/api/v1/service");
  ASSERT_TRUE(sem);
  EXPECT_EQ(sem->status, 401);
  for (const char* rota : {"/api/v1/service", "/api/v1/balanca", "/api/v1/webhook",
                           "/swagger/doc/json", "/paramupdate"}) {
    auto r = cliente.Get(rota, token);
    ASSERT_TRUE(r) << rota;
    EXPECT_EQ(r->status, 200) << rota;
    EXPECT_EQ(r->body.find("s3gr3d0"), std::string::npos) << rota << ": " << r->body;
  }
  const std::string log = servico.Log();
  EXPECT_EQ(log.find("s3gr3d0"), std::string::npos) << log;
  // The log records only that a token is set, masked with asterisks.
  EXPECT_NE(log.find("  Token da API: ******** (definido)"), std::string::npos) << log;
  EXPECT_NE(log.find("API: acesso recusado a 127.0.0.1 (GET /api/v1/service): sem token."),
            std::string::npos)
      << log;
}

// Like a new port, a new token takes effect at the watchdog's pass after "/paramupdate".
TEST(AcessoProcesso, TokenNovoValeDepoisDoParamupdate) {
  ServicoEmTeste servico("IntervaloVerificaBalanca=200\n");
  ASSERT_TRUE(servico.Pronto());
  auto cliente = servico.Cliente();
  ASSERT_EQ(cliente.Get("/test")->status, 200);
  GravarArquivo(servico.Config(), LerArquivo(servico.Config()) + "TokenAPI=novo\n");
  ASSERT_EQ(cliente.Get("/paramupdate")->status, 200);
  // The token is polled for, not checked once, because it applies at a later watchdog pass (every
  // 200 ms here).
  EXPECT_TRUE(EsperarAte([&] {
    auto r = servico.Cliente().Get("/test");
    return r && r->status == 401;
  }));
  auto r = servico.Cliente().Get("/test", {{"Authorization", "Bearer novo"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

class AcessoHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    GerarCertificado(pasta / "cert.pem", pasta / "chave.pem");
    porta = PortaLivre();
  }

  std::unique_ptr<Processo> Iniciar(const std::string& certificado) {
    // AtivarLog=S is what makes Log() find a file. The key is always the generated one, so only
    // the certificate path varies.
    GravarArquivo(pasta / "config.ini",
                  "[Service]\nPorta=" + std::to_string(porta) +
                      "\nAtivarLog=S\nEnderecoEscuta=127.0.0.1\nCertificadoTLS=" + certificado +
                      "\nChaveTLS=" + (pasta / "chave.pem").string() + "\n");
    return std::make_unique<Processo>(
        std::vector<std::string>{Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
  }

  // curl's answer body, or its error.
  std::string Curl(const std::string& url) {
    // --cacert trusts the generated certificate. 2>&1 puts curl's error text into the result, so
    // failed assertions show it. --max-time bounds each poll.
    const std::string comando =
        "curl -sS --max-time 5 --cacert " + (pasta / "cert.pem").string() + " " + url + " 2>&1";
    std::string saida;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
      char bloco[512];
      for (std::size_t n; (n = std::fread(bloco, 1, sizeof(bloco), p)) > 0;) saida.append(bloco, n);
      ::pclose(p);
    }
    return saida;
  }

  std::string Log() {
    std::error_code erro;
    // The error_code overload makes a missing Logs folder yield an empty string instead of
    // throwing.
    for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
      if (e.path().filename().string().ends_with("_Servico.log")) return LerArquivo(e.path());
    return {};
  }

  PastaTemporaria pasta;
  int porta = 0;
};

TEST_F(AcessoHttps, CurlChegaPorHttpsEHttpEmClaroNao) {
  auto servico = Iniciar((pasta / "cert.pem").string());
  const std::string https = "https://127.0.0.1:" + std::to_string(porta) + "/test";
  ASSERT_TRUE(EsperarAte([&] { return Curl(https) == "Texto fixo retornado pelo servidor."; }))
      << Curl(https) << servico->Saida();
  // Plain HTTP to the TLS port must not get the fixed text back.
  EXPECT_NE(Curl("http://127.0.0.1:" + std::to_string(porta) + "/test"),
            "Texto fixo retornado pelo servidor.");
  const std::string acesso =
      "Acesso ao Swagger: https://127.0.0.1:" + std::to_string(porta) + "//swagger/doc/html#/";
  EXPECT_TRUE(EsperarAte([&] { return Log().find(acesso) != std::string::npos; })) << Log();
  servico->Sinalizar(SIGTERM);
  // SIGTERM ends the service with exit code 0.
  EXPECT_EQ(servico->AguardarFim(15s), 0);
}

TEST_F(AcessoHttps, CertificadoAusenteEncerraComCodigo1SemEscutar) {
  const auto ausente = pasta / "nao_existe.pem";
  auto servico = Iniciar(ausente.string());
  // A missing certificate ends the process with code 1, and the port never accepts a connection.
  EXPECT_EQ(servico->AguardarFim(20s), 1) << servico->Saida();
  EXPECT_FALSE(AceitaConexao(porta));
  const std::string log = Log();
  EXPECT_NE(log.find("********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Falha ao iniciar o servidor: Não foi possível ler o certificado TLS '" +
                     ausente.string() + "': "),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace tarvex::teste
