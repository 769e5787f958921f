// The price and the operator commands over HTTP: ServiceTarvex on the simulated scale, each
// answer as the client sees it and each byte as the scale received it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The service on a scale whose port text is `portaBalanca`, ready to answer.
struct ServicoNaBalanca {
  // Writes the config with the service port, the model and the scale port. TimeOutLePeso=500 with
  // a single read attempt keeps the silent-scale cases short. It then starts the service on that
  // folder and waits until /test answers.
  ServicoNaBalanca(int modelo, const std::string& portaBalanca) {
    teste::GravarArquivo(pasta / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta) + "\n[Balanca]\nModelo=" +
                             std::to_string(modelo) + "\nPorta=" + portaBalanca +
                             "\nTimeOutLePeso=500\nQtdTentativasLeituraErro=1\n");
    servico = std::make_unique<teste::Processo>(std::vector<std::string>{
        teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
    // Ten seconds, in the seconds that httplib takes here.
    cliente.set_read_timeout(10);
    // pronto stays false when the service never answers, and each test asserts on it first.
    pronto = teste::EsperarAte([&] { return cliente.Get("/test") != nullptr; });
  }

  httplib::Result Postar(const std::string& caminho, const std::string& corpo) {
    return cliente.Post(caminho, corpo, "application/json");
  }

  teste::PastaTemporaria pasta;
  // porta is declared before cliente, and members are built in declaration order, so the client
  // gets the port that was already chosen.
  const int porta = teste::PortaLivre();
  httplib::Client cliente{"127.0.0.1", porta};
  // Declared after pasta, so the process object is destroyed before the folder is.
  std::unique_ptr<teste::Processo> servico;
  bool pronto = false;
};

// Reads the "erro" member, or gives an empty string. It dereferences the result and parses the
// body as JSON, so callers first assert that an answer came back.
std::string Erro(const httplib::Result& resposta) {
  return Json::parse(resposta->body).value("erro", std::string());
}

const std::string kPreco = "/api/v1/balanca/preco", kComando = "/api/v1/balanca/comando";

TEST(OperadorBalancaProcesso, PrecoAceitoRecusadoOuSemRespostaEComandoNaBalancaToledo) {
  // The simulator listens over TCP on a port chosen for it ("0"), as model 2, weighing 1.25.
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  ServicoNaBalanca servico(2, simulador.Porta());
  ASSERT_TRUE(servico.pronto) << servico.servico->Saida();

  // The price goes to the scale as six digits of hundredths: 12.5 gives 1250, sent as "001250".
  auto aceito = servico.Postar(kPreco, R"({"precoKg": 12.5})");
  ASSERT_TRUE(aceito);
  EXPECT_EQ(aceito->status, 200) << aceito->body;
  EXPECT_EQ(aceito->body, R"({"enviado":true})");
  EXPECT_EQ(simulador.AguardarRecebido("PRECO 001250"),
            "RECEBIDO PRECO 001250 (12.50/kg) RESPOSTA ACK");

  // With this command the simulator answers NAK, and the service reports 502. 1.234 rounds to 123
  // hundredths, "000123".
  simulador.Comando("preco recusar");
  auto recusado = servico.Postar(kPreco, R"({"precoKg": 1.234})");
  ASSERT_TRUE(recusado);
  EXPECT_EQ(recusado->status, 502) << recusado->body;
  EXPECT_NE(Erro(recusado).find("recusou"), std::string::npos) << recusado->body;
  EXPECT_NE(simulador.AguardarRecebido("PRECO 000123").find("RESPOSTA NAK"), std::string::npos);

  simulador.Comando("silencio");
  // With the simulator silent, the service gives up after TimeOutLePeso and answers 504.
  auto semResposta = servico.Postar(kPreco, R"({"precoKg": 0})");
  ASSERT_TRUE(semResposta);
  EXPECT_EQ(semResposta->status, 504) << semResposta->body;

  // Silence on a price is no broken line: the scale answers the next weight request at once.
  simulador.Comando("estavel");
  auto peso = servico.cliente.Get("/api/v1/peso");
  ASSERT_TRUE(peso);
  EXPECT_EQ(peso->body, R"({"peso":1.25})");

  // AtivarTara reaches the scale as T, and ZerarDispositivo as Z.
  auto tara = servico.Postar(kComando, R"({"comando": "AtivarTara"})");
  ASSERT_TRUE(tara);
  EXPECT_EQ(tara->status, 200) << tara->body;
  EXPECT_EQ(tara->body, R"({"enviado":true})");
  EXPECT_EQ(simulador.AguardarRecebido("COMANDO"), "RECEBIDO COMANDO T (tara)");
  auto zero = servico.Postar(kComando, R"({"comando": "ZerarDispositivo"})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->status, 200);
  EXPECT_EQ(simulador.AguardarRecebido("COMANDO Z"), "RECEBIDO COMANDO Z (zero)");
}

// Nothing that is not a whole, sendable price or a known command reaches the scale.
TEST(OperadorBalancaProcesso, CorpoQueARotaNaoRecebeE400SemTocarABalanca) {
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2"});
  ServicoNaBalanca servico(2, simulador.Porta());
  ASSERT_TRUE(servico.pronto) << servico.servico->Saida();
  // The request count taken here shows that none of the bodies below reached the scale.
  const long antes = simulador.Requisicoes();
  // The cases are: not an object, a missing or null field, a string, a negative price, 10000 or
  // more, a price that rounds past six digits, a number JSON cannot hold, a wrong key, a command
  // named in another case or form, a command that is not a string, and an empty body.
  const std::pair<const std::string*, const char*> casos[] = {
      {&kPreco, "12.5"},
      {&kPreco, "não é JSON"},
      {&kPreco, "[12.5]"},
      {&kPreco, "{}"},
      {&kPreco, R"({"precoKg": null})"},
      {&kPreco, R"({"precoKg": "12.5"})"},
      {&kPreco, R"({"precoKg": -0.01})"},
      {&kPreco, R"({"precoKg": 10000})"},
      {&kPreco, R"({"precoKg": 9999.995})"},  // 1000000 hundredths once rounded
      {&kPreco, R"({"precoKg": 1e400})"},
      {&kPreco, R"({"preco": 12.5})"},
      {&kComando, R"({"comando": "Tara"})"},
      {&kComando, R"({"comando": "ativartara"})"},
      {&kComando, R"({"comando": 1})"},
      {&kComando, R"({"comando": ["AtivarTara"]})"},
      {&kComando, "{}"},
      {&kComando, ""},
  };
  for (const auto& [rota, corpo] : casos) {
    auto resposta = servico.Postar(*rota, corpo);
    ASSERT_TRUE(resposta) << corpo;
    EXPECT_EQ(resposta->status, 400) << *rota << " " << corpo << " " << resposta->body;
    EXPECT_FALSE(Erro(resposta).empty()) << corpo;
  }
  // 9999.99 is 999999 hundredths, the largest six-digit value. It is accepted and is the only
  // request the scale received.
  auto limite = servico.Postar(kPreco, R"({"precoKg": 9999.99})");
  ASSERT_TRUE(limite);
  EXPECT_EQ(limite->status, 200) << limite->body;
  EXPECT_EQ(simulador.Requisicoes(), antes + 1);
  EXPECT_EQ(simulador.AguardarRecebido("PRECO"), "RECEBIDO PRECO 999999 (9999.99/kg) RESPOSTA ACK");
}

TEST(OperadorBalancaProcesso, ModeloSemAFuncionalidadeE409EBalancaFora503) {
  {
    // Model 25 has neither prices nor display commands, so the service answers 409 and sends
    // nothing to the scale.
    teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "25"});
    ServicoNaBalanca servico(25, simulador.Porta());
    ASSERT_TRUE(servico.pronto) << servico.servico->Saida();
    const long antes = simulador.Requisicoes();
    for (const auto& [rota, corpo] : {std::pair{kPreco, R"({"precoKg": 12.5})"},
                                      std::pair{kComando, R"({"comando": "LigarDisplay"})"}}) {
      auto resposta = servico.Postar(rota, corpo);
      ASSERT_TRUE(resposta);
      EXPECT_EQ(resposta->status, 409) << resposta->body;
      EXPECT_EQ(Erro(resposta), "Modelo Toledo BCS21 não possui essa funcionalidade");
    }
    EXPECT_EQ(simulador.Requisicoes(), antes);
  }
  {
    // A Toledo configured on a port where nobody listens.
    ServicoNaBalanca servico(2, "TCP:127.0.0.1:" + std::to_string(teste::PortaLivre()));
    ASSERT_TRUE(servico.pronto) << servico.servico->Saida();
    for (const auto& [rota, corpo] : {std::pair{kPreco, R"({"precoKg": 12.5})"},
                                      std::pair{kComando, R"({"comando": "AtivarTara"})"}}) {
      auto resposta = servico.Postar(rota, corpo);
      ASSERT_TRUE(resposta);
      EXPECT_EQ(resposta->status, 503) << resposta->body;
      EXPECT_FALSE(Erro(resposta).empty());
    }
  }
}

// Prices and commands sent while weight reads wait for the scale take their turn: the scale
// never gets a message while an answer of its is still due.
TEST(OperadorBalancaProcesso, PrecoEntreLeiturasNuncaSeIntercalaNaLinha) {
  // With --atraso 80, the weight reads are still in flight while the prices and commands below are
  // posted.
  teste::SimuladorBalancaTeste simulador(
      {"--tcp", "0", "--modelo", "2", "--peso", "2.5", "--atraso", "80"});
  ServicoNaBalanca servico(2, simulador.Porta());
  ASSERT_TRUE(servico.pronto) << servico.servico->Saida();

  // Three readers make three reads each, so 9 reads must return 2.5.
  std::atomic<int> pesosLidos{0};
  std::vector<std::thread> leitores;
  for (int i = 0; i < 3; ++i)
    leitores.emplace_back([&] {
      // Each thread uses its own client, with its own connection to the service.
      httplib::Client cliente("127.0.0.1", servico.porta);
      cliente.set_read_timeout(30);
      for (int j = 0; j < 3; ++j) {
        auto peso = cliente.Get("/api/v1/peso");
        if (peso && peso->body == R"({"peso":2.5})") ++pesosLidos;
      }
    });
  // Gives the readers time to have reads pending before the first price is posted.
  std::this_thread::sleep_for(100ms);
  // Each price reaches the scale as hundredths: 1.11 becomes "000111".
  for (const char* preco : {"1.11", "2.22", "3.33"}) {
    auto resposta = servico.Postar(kPreco, std::string(R"({"precoKg": )") + preco + "}");
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, 200) << resposta->body;
    auto tara = servico.Postar(kComando, R"({"comando": "DesativarTara"})");
    ASSERT_TRUE(tara);
    EXPECT_EQ(tara->status, 200) << tara->body;
  }
  for (auto& leitor : leitores) leitor.join();
  EXPECT_EQ(pesosLidos, 9);
  for (const char* digitos : {"000111", "000222", "000333"})
    EXPECT_NE(simulador.AguardarRecebido(digitos).find("RESPOSTA ACK"), std::string::npos)
        << digitos;
  // Counts the messages that reached the scale while one of its answers was still due. It must be
  // zero.
  EXPECT_EQ(simulador.Sobreposicoes(), 0);
}

}  // namespace
}  // namespace tarvex
