/*
 * Runs the ServiceTarvex executable as a child process against a simulated scale over TCP and
 * checks its HTTP API end to end. The tests cover weight and reading answers for each scale state,
 * the console banner, the configuration routes and body errors, the CORS preflight, reloading the
 * config file, and /test staying responsive while reads wait on the scale. Each test gets a free
 * port, a temporary folder holding config.ini and a running service. SetUp waits until /test
 * answers; TearDown sends SIGTERM and expects exit code 0 within 10 s. The simulator's text
 * commands change what the scale answers between requests.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <regex>
#include <thread>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// ServiceTarvex as a user runs it, on a simulated Toledo scale over TCP, with short retries.
class ApiProcesso : public ::testing::Test {
 protected:
  // config.ini is written before the process starts, so it is in place when the service is given
  // this folder with --dir.
  void SetUp() override {
    porta_ = teste::PortaLivre();
    GravarConfig(porta_, "DEMO");
    servico_ = std::make_unique<teste::Processo>(std::vector<std::string>{
        teste::Programa("ServiceTarvex"), "--dir", pasta_.Caminho().string()});
    // Polls until GET /test gets any response at all; on failure the service's captured output is
    // printed.
    ASSERT_TRUE(teste::EsperarAte([&] { return Cliente(porta_).Get("/test") != nullptr; }))
        << servico_->Saida();
  }

  void TearDown() override {
    servico_->Sinalizar(SIGTERM);
    EXPECT_EQ(servico_->AguardarFim(10s), 0);
  }

  // Rewrites the whole file each call. The small retry count, retry interval and read timeout keep
  // failing reads short, so the error cases answer quickly.
  void GravarConfig(int porta, const std::string& idBalanca) {
    teste::GravarArquivo(pasta_ / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta) +
                             "\nIntervaloVerificaBalanca=200\n"
                             "[Balanca]\nIdBalanca=" +
                             idBalanca + "\nModelo=2\nPorta=" + simulador_.Porta() +
                             "\nQtdTentativasLeituraErro=2\nIntervaloTentativasLeitura=50\n"
                             "TimeOutLePeso=400\n");
  }

  // A new client per call, with a 2 s connect timeout and a 10 s read timeout.
  static httplib::Client Cliente(int porta) {
    httplib::Client cliente("127.0.0.1", porta);
    cliente.set_connection_timeout(2);
    cliente.set_read_timeout(10);
    return cliente;
  }

  // Takes the first file in Logs whose name ends in "_Servico.log". The error_code overload makes
  // a missing Logs folder yield an empty string instead of throwing.
  std::string Log() {
    std::error_code erro;
    for (const auto& e : std::filesystem::directory_iterator(pasta_ / "Logs", erro))
      if (e.path().filename().string().ends_with("_Servico.log"))
        return teste::LerArquivo(e.path());
    return "";
  }

  teste::PastaTemporaria pasta_;
  teste::SimuladorBalancaTeste simulador_{{"--tcp", "0", "--modelo", "2", "--peso", "1.25"}};
  int porta_ = 0;
  std::unique_ptr<teste::Processo> servico_;
};

// The simulator's answer changes before each request. Note that "peso 1,25" is sent with a decimal
// comma and comes back as the JSON number 1.25.
TEST_F(ApiProcesso, PesoDaBalancaOuOCodigoComOTexto) {
  auto cliente = Cliente(porta_);
  struct Caso {
    const char* comando;
    int status;
    std::string corpo;
  };
  const Caso casos[] = {
      {"peso 1,25", 200, R"({"peso":1.25})"},
      {"peso 0", 200, R"({"peso":0})"},
      {"instavel", 500, R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})"},
      {"silencio", 500,
       R"({"codigo":-9,"erro":"Falha na leitura da balan\u00E7a. Verifique se a comunica\u00E7\u00E3o )"
       R"(com o servi\u00E7o TarvexService est\u00E1 funcionando corretamente."})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    simulador_.Comando(c.comando);
    auto r = cliente.Get("/api/v1/peso");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(r->body, c.corpo);
  }
}

// Every state of the scale is a reading, answered 200 with the members GET /api/v1/peso has for
// it and the reading's facts after them.
TEST_F(ApiProcesso, LeituraComSeusFatosEmTodoEstadoDaBalanca) {
  // Unlike /api/v1/peso, every case here answers 200; the state travels inside the body.
  auto cliente = Cliente(porta_);
  const std::string semLeitura =
      R"({"codigo":-9,"erro":"Falha na leitura da balan\u00E7a. Verifique se a comunica\u00E7\u00E3o )"
      R"(com o servi\u00E7o TarvexService est\u00E1 funcionando corretamente."})";
  struct Caso {
    const char* comando;
    std::string corpo;
    bool estavel;
  };
  const Caso casos[] = {
      {"estavel", R"({"peso":1.25})", true},
      {"instavel", R"({"codigo":-1,"erro":"Peso inst\u00E1vel"})", false},
      {"negativo", R"({"codigo":-2,"erro":"Peso negativo"})", false},
      {"sobrecarga", R"({"codigo":-10,"erro":"Sobrecarga de peso"})", false},
      {"silencio", semLeitura, false},
      {"", semLeitura, false},  // the scale vanished: nothing listens on its port
  };
  // The body must end with idBalanca, taken from config.ini, and lidoEm as a UTC ISO 8601 time
  // with milliseconds, as its last members.
  const std::regex lidoEm(
      R"(.*,"idBalanca":"DEMO","lidoEm":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z"\}$)");
  for (const auto& c : casos) {
    SCOPED_TRACE(*c.comando ? c.comando : "sumiu");
    // An empty command kills the simulator with SIGKILL and reaps it, so nothing listens on its
    // port afterwards. That is why this case comes last.
    if (*c.comando) {
      simulador_.Comando(c.comando);
    } else {
      ::kill(simulador_.Pid(), SIGKILL);
      simulador_.AguardarFim(5s);
    }
    auto r = cliente.Get("/api/v1/leitura");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // SemFatos strips the reading's facts, leaving what GET /api/v1/peso would answer for the same
    // state.
    EXPECT_EQ(teste::SemFatos(r->body), c.corpo);
    EXPECT_NE(r->body.find(c.estavel ? R"("estavel":true)" : R"("estavel":false)"),
              std::string::npos)
        << r->body;
    EXPECT_TRUE(std::regex_match(r->body, lidoEm)) << r->body;
  }
}

// Run by hand, the service says where to open it: once, on stdout, after the port listens; a
// reload that keeps the port says nothing more.
TEST_F(ApiProcesso, EnderecosNoConsoleUmaVezAposEscutar) {
  // A reload comes first, so the search below for a second "ouvindo em" after the first match also
  // covers a reload that keeps the port.
  ASSERT_TRUE(Cliente(porta_).Get("/paramupdate"));
  const std::string base = "http://127.0.0.1:" + std::to_string(porta_);
  const std::string esperado = "ServiceTarvex ouvindo em " + base + "\n  Swagger UI:   " + base +
                               "/swagger/doc/html\n  Peso ao vivo: " + base + "/monitor\n";
  const std::string saida = servico_->Saida();
  const auto onde = saida.find(esperado);
  ASSERT_NE(onde, std::string::npos) << saida;
  EXPECT_EQ(saida.find("ouvindo em", onde + esperado.size()), std::string::npos) << saida;
  EXPECT_EQ(saida.find("/console"), std::string::npos) << "no console is built";
}

TEST_F(ApiProcesso, ConfiguracaoPorRotasEErrosDoCorpo) {
  auto cliente = Cliente(porta_);
  auto balanca = cliente.Get("/api/v1/balanca");
  ASSERT_TRUE(balanca);
  EXPECT_EQ(balanca->status, 200);
  EXPECT_NE(balanca->body.find(R"("IdBalanca":"DEMO","Modelo":2,)"), std::string::npos);
  EXPECT_NE(balanca->body.find(R"("Status":"Conectado")"), std::string::npos) << balanca->body;

  // Posting an empty object saves the section with its defaults: the file then holds
  // IntervaloVerificaBalanca=5000 instead of the 200 GravarConfig wrote.
  auto service = cliente.Post("/api/v1/service", "{}", "application/json");
  ASSERT_TRUE(service);
  EXPECT_EQ(service->status, 201);
  EXPECT_EQ(service->body,
            R"({"mensagem":"Configura\u00E7\u00E3o do Service salva com sucesso."})");
  EXPECT_NE(teste::LerArquivo(pasta_ / "config.ini").find("IntervaloVerificaBalanca=5000"),
            std::string::npos);

  // An empty body is refused with 400 and a plain-text message, but a JSON array gets 500 with a
  // generic text.
  auto vazio = cliente.Post("/api/v1/webhook", "", "application/json");
  ASSERT_TRUE(vazio);
  EXPECT_EQ(vazio->status, 400);
  EXPECT_EQ(vazio->body, "JSON inválido.");
  auto lista = cliente.Post("/api/v1/webhook", "[]", "application/json");
  ASSERT_TRUE(lista);
  EXPECT_EQ(lista->status, 500);
  EXPECT_EQ(lista->body, "Internal Application Error");

  // The simulator's request count is taken before the preflight and compared after it, proving
  // that OPTIONS does not read the scale.
  const long antes = simulador_.Requisicoes();
  auto opcoes = cliente.Options("/api/v1/peso");
  ASSERT_TRUE(opcoes);
  EXPECT_EQ(opcoes->status, 204);
  EXPECT_EQ(opcoes->body, "");
  for (const char* cabecalho : {"Access-Control-Allow-Origin", "Access-Control-Allow-Credentials",
                                "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
                                "Access-Control-Expose-Headers"})
    EXPECT_TRUE(opcoes->has_header(cabecalho)) << cabecalho;
  EXPECT_EQ(simulador_.Requisicoes(), antes) << "OPTIONS does not read the scale";
}

// The config is rewritten with a new port and a new scale id while the service runs, then reloaded
// through the old port. The answer is 200 with an empty body.
TEST_F(ApiProcesso, ParamUpdateReleOArquivoEOVigiaMudaAPorta) {
  const int novaPorta = teste::PortaLivre();
  GravarConfig(novaPorta, "NOVA");
  auto cliente = Cliente(porta_);
  auto r = cliente.Get("/paramupdate");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  // The log has a writer of its own: the report may reach the file a moment after the answer.
  EXPECT_TRUE(teste::EsperarAte([&] {
    return Log().find("PARÂMETROS ATUALIZADOS - PARAMETRIZAÇÃO ATUAL") != std::string::npos;
  }));

  // Waits up to 5 s for the new port, then for the old one to close, then checks that the new port
  // serves the new id.
  ASSERT_TRUE(teste::EsperarAte([&] { return teste::AceitaConexao(novaPorta); }, 5s))
      << "the watchdog moves the listener at its next pass";
  EXPECT_TRUE(teste::EsperarAte([&] { return !teste::AceitaConexao(porta_); }));
  auto balanca = Cliente(novaPorta).Get("/api/v1/balanca");
  ASSERT_TRUE(balanca);
  EXPECT_NE(balanca->body.find(R"("IdBalanca":"NOVA")"), std::string::npos);
}

// The 16 reads take the one scale in turn, a second or more each on a silent scale, so the last
// ends many seconds on: every /test answered before it proves /test waits on none of them. How
// fast it answers meanwhile is a figure of bench/ ("Responsiveness"), not a bound of this test.
TEST_F(ApiProcesso, TesteRespondeEnquantoLeiturasEsperamABalanca) {
  // With the scale silent, each read spends all its retries. The 16 reads then queue on the single
  // scale, so the last of them finishes many seconds later.
  simulador_.Comando("silencio");
  std::vector<std::future<int>> leituras;
  for (int i = 0; i < 16; ++i)
    leituras.push_back(std::async(std::launch::async, [&] {
      auto r = Cliente(porta_).Get("/api/v1/peso");
      return r ? r->status : 0;
    }));
  // Gives the reads time to be in flight before /test is asked.
  std::this_thread::sleep_for(300ms);
  auto cliente = Cliente(porta_);
  for (int i = 0; i < 7; ++i) {
    auto r = cliente.Get("/test");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  // Counts reads already finished; fewer than 16 means the /test answers came while some reads
  // were still waiting.
  const auto terminadas = std::count_if(leituras.begin(), leituras.end(), [](auto& leitura) {
    return leitura.wait_for(0s) == std::future_status::ready;
  });
  EXPECT_LT(terminadas, 16) << "/test waited until the scale was free";
  // A stable scale lets the waiting reads finish; a non-zero status means each one got an HTTP
  // answer.
  simulador_.Comando("estavel");
  for (auto& leitura : leituras) EXPECT_NE(leitura.get(), 0);
}

}  // namespace
}  // namespace tarvex
