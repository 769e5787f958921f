/*
 * Checks the service's Prometheus text metrics, both in-process and end to end. The unit test maps
 * each weight code to its result label. The fixture starts ServiceTarvex with an API token, a
 * simulated scale and a webhook that answers 500. The tests snapshot /metrics into a name-to-value
 * map with Amostras and compare counters before and after HTTP calls or simulator commands. The
 * full text is also validated by promtool, and the Grafana dashboard's queries are checked against
 * the families the service exports.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "service/nucleo/metricas.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

TEST(ResultadoDaLeitura, CadaCodigoDePesoTemSeuRotulo) {
  // Codes outside the known set, such as -7 and the fraction -0.5, fall to "outro". Zero and any
  // positive weight are "ok".
  const std::pair<double, const char*> casos[] = {
      {0, "ok"},           {12.5, "ok"},        {-1, "instavel"}, {-2, "negativo"},
      {-9, "sem_leitura"}, {-10, "sobrecarga"}, {-11, "letra_c"}, {-12, "letra_e"},
      {-7, "outro"},       {-0.5, "outro"},
  };
  for (const auto& [peso, rotulo] : casos)
    EXPECT_EQ(RotuloDoResultado(ResultadoDaLeitura(peso)), rotulo) << peso;
}

// The samples of an exposition text: "name{labels}" -> value, as the service wrote them.
std::map<std::string, double> Amostras(const std::string& texto) {
  std::map<std::string, double> amostras;
  for (const std::string& linha : teste::Linhas(texto)) {
    if (linha.empty() || linha[0] == '#') continue;
    // Splits at the last space so that label values containing spaces stay inside the key; for
    // example, `x{a="b c"} 1` gives the key `x{a="b c"}` with value 1.
    const auto espaco = linha.rfind(' ');
    amostras[linha.substr(0, espaco)] = std::stod(linha.substr(espaco + 1));
  }
  return amostras;
}

// The exit code and output of `promtool check metrics` on `texto`.
std::pair<std::optional<int>, std::string> VerificarComPromtool(
    const std::string& texto, const teste::PastaTemporaria& pasta) {
  const auto arquivo = pasta / "metricas.txt";
  teste::GravarArquivo(arquivo, texto);
  // promtool reads the text from stdin through the shell. A missing promtool makes the shell exit
  // nonzero, which fails the check.
  teste::Processo promtool(
      {"/bin/sh", "-c", "exec promtool check metrics < '" + arquivo.string() + "'"});
  auto codigo = promtool.AguardarFim(30s);
  return {codigo, promtool.Saida()};
}

// ServiceTarvex with a token, on a simulated Toledo, notifying a webhook that refuses everything.
class MetricasProcesso : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every webhook send is answered with 500, so each one counts as refused.
    receptor_.ResponderPadrao({.status = 500, .corpo = "recusado"});
    porta_ = teste::PortaLivre();
    teste::GravarArquivo(
        pasta_ / "config.ini",
        "[Service]\nPorta=" + std::to_string(porta_) +
            "\nIntervaloVerificaBalanca=200\nTokenAPI=s3gr3d0\n"
            // A quote and a backslash, which a label value must escape.
            "[Balanca]\nIdBalanca=Doca \"2\" \\ fundos\nModelo=2\nPorta=" +
            simulador_.Porta() +
            "\nQtdTentativasLeituraErro=2\nIntervaloTentativasLeitura=50\nTimeOutLePeso=400\n"
            "[Webhook]\nURL=" +
            receptor_.Endereco() + "\nEndpointEnvioStatus=status\n");
    servico_ = std::make_unique<teste::Processo>(std::vector<std::string>{
        teste::Programa("ServiceTarvex"), "--dir", pasta_.Caminho().string()});
    cliente_ = std::make_unique<httplib::Client>("127.0.0.1", porta_);
    cliente_->set_read_timeout(10);
    // An ASSERT failure here stops the test body, so each test starts against a service that
    // already answers with the token.
    ASSERT_TRUE(teste::EsperarAte([&] { return cliente_->Get("/test", kToken) != nullptr; }))
        << servico_->Saida();
  }

  void TearDown() override {
    servico_->Sinalizar(SIGTERM);
    // Every test also requires the service to stop with exit code 0.
    EXPECT_EQ(servico_->AguardarFim(10s), 0);
  }

  int Status(const std::string& caminho, const httplib::Headers& cabecalhos) {
    auto r = cliente_->Get(caminho, cabecalhos);
    // 0 means no HTTP response came back at all.
    return r ? r->status : 0;
  }

  std::string Texto() {
    auto r = cliente_->Get("/metrics", kToken);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, 200);
    // This is the content type of the Prometheus text exposition format, version 0.0.4.
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    return r->body;
  }

  std::map<std::string, double> Metricas() { return Amostras(Texto()); }

  // Must match TokenAPI in the fixture's config.ini.
  const httplib::Headers kToken{{"Authorization", "Bearer s3gr3d0"}};
  teste::PastaTemporaria pasta_;
  teste::ReceptorWebhook receptor_;
  teste::SimuladorBalancaTeste simulador_{{"--tcp", "0", "--modelo", "2", "--peso", "1.25"}};
  int porta_ = 0;
  std::unique_ptr<teste::Processo> servico_;
  std::unique_ptr<httplib::Client> cliente_;
};

TEST_F(MetricasProcesso, PromtoolAceitaOTextoDoServico) {
  // A read and a 404 come first, so that the HTTP counters have samples before the text is
  // validated.
  EXPECT_EQ(Status("/api/v1/peso", kToken), 200);
  EXPECT_EQ(Status("/nada", kToken), 404);
  const std::string texto = Texto();
  EXPECT_NE(texto.find(R"(tarvex_info{versao=")"), std::string::npos) << texto;
  // The quote and the backslash in IdBalanca must come out escaped as \" and \\, and Modelo=2 is
  // labelled Toledo.
  EXPECT_NE(texto.find(R"(idbalanca="Doca \"2\" \\ fundos",modelo="Toledo"} 1)"), std::string::npos)
      << texto;
  const auto [codigo, saida] = VerificarComPromtool(texto, pasta_);
  EXPECT_EQ(codigo, 0) << saida << "\n" << texto;
}

TEST_F(MetricasProcesso, SemTokenAsMetricasSaoRecusadas) {
  EXPECT_EQ(Status("/metrics", {}), 401);
}

TEST_F(MetricasProcesso, LeituraTokenRecusadoEWebhookMovemSeusContadores) {
  // Counters are compared with a snapshot because startup traffic has already moved some of them.
  // antes.at throws on a missing series, so each of these series must be exported from the start.
  const auto antes = Metricas();
  const std::string ok = R"(tarvex_leituras_total{resultado="ok"})";
  const std::string recusas = R"(tarvex_api_recusas_total{motivo="token_invalido"})";
  const std::string peso4xx =
      R"(tarvex_http_respostas_total{metodo="GET",rota="/api/v1/peso",classe="4xx"})";
  const std::string teste = R"(tarvex_webhook_envios_total{tipo="teste_api",resultado="recusado"})";

  EXPECT_EQ(Status("/api/v1/peso", kToken), 200);
  EXPECT_EQ(Status("/api/v1/peso", {{"Authorization", "Bearer errado"}}), 401);
  // The reload reconnects the scale and notifies its status, which starts with a probe of the
  // endpoint: refused with a 500.
  EXPECT_EQ(Status("/paramupdate", kToken), 200);

  auto depois = Metricas();
  // At least one more, because other reads during the test can also add to "ok".
  EXPECT_GE(depois[ok], antes.at(ok) + 1);
  EXPECT_EQ(depois[recusas], antes.at(recusas) + 1);
  // The 401 is the only 4xx on that route since startup, so this value is absolute. operator[]
  // yields 0 for a missing series.
  EXPECT_EQ(depois[peso4xx], 1);
  EXPECT_EQ(depois[teste], antes.at(teste) + 1);
  EXPECT_EQ(depois["tarvex_webhook_offline"], 0);

  double leituras = 0;
  for (const auto& [nome, valor] : depois)
    if (nome.starts_with("tarvex_leituras_total{")) leituras += valor;
  // Both the histogram's count and its +Inf bucket must equal the sum over all result labels,
  // which means every read is timed exactly once.
  EXPECT_EQ(depois["tarvex_leitura_duracao_seconds_count"], leituras);
  EXPECT_EQ(depois[R"(tarvex_leitura_duracao_seconds_bucket{le="+Inf"})"], leituras);
  // A Toledo read waits 200 ms for the answer.
  EXPECT_EQ(depois[R"(tarvex_leitura_duracao_seconds_bucket{le="0.15"})"], 0);
}

TEST_F(MetricasProcesso, BalancaQueSomeEVoltaContaAQuedaEAReconexao) {
  const auto antes = Metricas();
  EXPECT_EQ(antes.at("tarvex_balanca_conectada"), 1);
  const std::string semLeitura = R"(tarvex_leituras_total{resultado="sem_leitura"})";

  simulador_.Comando("silencio");
  // "silencio" stops the scale answering. With QtdTentativasLeituraErro=2, one request makes two
  // failed reads, which gives +2 sem_leitura and a 500.
  EXPECT_EQ(Status("/api/v1/peso", kToken), 500);
  auto caida = Metricas();
  EXPECT_EQ(caida["tarvex_balanca_conectada"], 0);
  EXPECT_EQ(caida[semLeitura], antes.at(semLeitura) + 2);

  simulador_.Comando("estavel");
  // Reconnection is polled because the service detects it on its own check cycle, not when this
  // request is made.
  ASSERT_TRUE(teste::EsperarAte([&] { return Metricas()["tarvex_balanca_conectada"] == 1; }));
  EXPECT_EQ(Metricas()["tarvex_balanca_reconexoes_total"],
            antes.at("tarvex_balanca_reconexoes_total") + 1);
}

// The queries of a Grafana dashboard: its panels' expressions and its variables' queries.
void ColetarConsultas(const nlohmann::json& no, std::vector<std::string>& consultas) {
  // Walks the JSON depth-first. A string under "expr" or "query" is collected, and any other value
  // is searched deeper, so nested panels and variables are covered.
  if (no.is_object()) {
    for (const auto& [chave, valor] : no.items()) {
      if ((chave == "expr" || chave == "query") && valor.is_string())
        consultas.push_back(valor.get<std::string>());
      else
        ColetarConsultas(valor, consultas);
    }
  } else if (no.is_array()) {
    for (const auto& item : no) ColetarConsultas(item, consultas);
  }
}

TEST_F(MetricasProcesso, PainelDoGrafanaSoConsultaMetricasExportadas) {
  EXPECT_EQ(Status("/api/v1/peso", kToken), 200);
  const std::string texto = Texto();
  const auto painel = nlohmann::json::parse(
      teste::LerArquivo(std::filesystem::path(TARVEX_FONTE_DIR) / "docs/grafana/tarvex.json"));
  std::vector<std::string> consultas;
  ColetarConsultas(painel, consultas);
  ASSERT_GE(consultas.size(), 10u);
  // Any word starting with tarvex_ or process_ counts as a metric name. \b keeps it from matching
  // inside a longer identifier such as my_tarvex_x.
  const std::regex nomeDeMetrica(R"(\b(tarvex|process)_[a-z_]+)");
  std::set<std::string> nomes;
  for (const std::string& consulta : consultas)
    for (std::sregex_iterator it(consulta.begin(), consulta.end(), nomeDeMetrica), fim; it != fim;
         ++it)
      nomes.insert(it->str());
  // These names must be present, so a dashboard emptied of queries fails.
  for (const char* painelPede :
       {"tarvex_balanca_conectada", "tarvex_leituras_total", "tarvex_webhook_envios_total",
        "tarvex_leitura_duracao_seconds_bucket"})
    EXPECT_TRUE(nomes.count(painelPede)) << painelPede;
  auto familia = [&](const std::string& nome) {
    // A family counts as exported when the text has its # TYPE line. The trailing space stops
    // "tarvex_x" from matching "tarvex_x_total".
    return texto.find("# TYPE " + nome + " ") != std::string::npos;
  };
  for (const std::string& nome : nomes) {
    // A histogram's series are named after its family.
    bool serieDeHistograma = false;
    // For example, tarvex_leitura_duracao_seconds_bucket is stripped to
    // tarvex_leitura_duracao_seconds, which has its own TYPE line.
    for (const std::string sufixo : {"_bucket", "_sum", "_count"})
      serieDeHistograma |=
          nome.ends_with(sufixo) && familia(nome.substr(0, nome.size() - sufixo.size()));
    EXPECT_TRUE(familia(nome) || serieDeHistograma) << nome;
  }
}

}  // namespace
}  // namespace tarvex
