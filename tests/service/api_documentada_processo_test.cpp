#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <cctype>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "service/api/controladores.h"
#include "service/api/rotas_api.h"
#include "service/nucleo/central_leituras.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const char* const kToken = "segredo-da-api";

// The routes of the service as its start-up registers them, taken from the router itself: a
// route added to the service is in this list without the test knowing of it.
std::vector<std::pair<std::string, std::string>> RotasDoServico() {
  ContextoServico contexto;
  DefinirCentralEventos(contexto, std::make_shared<CentralLeituras>(contexto));
  Global<TBalancaService> balanca;
  Global<ServidorHttp> servidores;
  ServidorHttp servidor;
  InitializeAPIs(servidor, TratadoresDoServico(contexto, balanca, servidores, [] {}));
  return servidor.Rotas();
}

std::string MetodoEmMinusculas(std::string metodo) {
  for (char& c : metodo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return metodo;
}

std::string TipoDeMidia(const std::string& tipoConteudo) {
  return tipoConteudo.substr(0, tipoConteudo.find(';'));
}

struct Pedido {
  std::string metodo;
  std::string caminho;
  std::string corpo;
  bool comToken = true;
};

struct Respondido {
  Pedido pedido;
  int status = 0;
  std::string tipo;
  std::string corpo;

  std::string Nome() const {
    return pedido.metodo + " " + pedido.caminho + (pedido.corpo.empty() ? "" : " " + pedido.corpo) +
           (pedido.comToken ? "" : " sem token") + " -> " + std::to_string(status);
  }
};

// ServiceTarvex with a token, on a simulated Toledo scale over TCP, with short retries.
class ApiDocumentadaProcesso : public ::testing::Test {
 protected:
  void SetUp() override {
    porta_ = teste::PortaLivre();
    teste::GravarArquivo(pasta_ / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta_) + "\nTokenAPI=" + kToken +
                             "\n[Balanca]\nIdBalanca=DOC\nModelo=2\nPorta=" + simulador_.Porta() +
                             "\nQtdTentativasLeituraErro=2\nIntervaloTentativasLeitura=50\n"
                             "TimeOutLePeso=400\n");
    servico_ = std::make_unique<teste::Processo>(std::vector<std::string>{
        teste::Programa("ServiceTarvex"), "--dir", pasta_.Caminho().string()});
    ASSERT_TRUE(teste::EsperarAte([&] { return Cliente().Get("/swagger/doc/json") != nullptr; }))
        << servico_->Saida();
    auto documento = Cliente().Get("/swagger/doc/json");
    ASSERT_TRUE(documento);
    documento_ = Json::parse(documento->body);
  }

  void TearDown() override {
    servico_->Sinalizar(SIGTERM);
    EXPECT_EQ(servico_->AguardarFim(10s), 0);
  }

  httplib::Client Cliente() const {
    httplib::Client cliente("127.0.0.1", porta_);
    cliente.set_connection_timeout(2);
    cliente.set_read_timeout(10);
    return cliente;
  }

  // The operation documented for the method and path; nothing when there is none.
  const Json* Operacao(const std::string& metodo, const std::string& caminho) const {
    const Json& caminhos = documento_.at("paths");
    const auto operacoes = caminhos.find(caminho);
    if (operacoes == caminhos.end()) return nullptr;
    const auto operacao = operacoes->find(MetodoEmMinusculas(metodo));
    return operacao == operacoes->end() ? nullptr : &*operacao;
  }

  // A live stream never ends: its answer is taken up to its first bytes.
  Respondido Enviar(const Pedido& pedido) const {
    httplib::Headers cabecalhos;
    if (pedido.comToken) cabecalhos.emplace("Authorization", std::string("Bearer ") + kToken);
    Respondido r{pedido, 0, {}, {}};
    auto cliente = Cliente();
    if (pedido.metodo == "GET") {
      cliente.Get(
          pedido.caminho, cabecalhos,
          [&](const httplib::Response& resposta) {
            r.status = resposta.status;
            r.tipo = resposta.get_header_value("Content-Type");
            return true;
          },
          [&](const char* dados, std::size_t tamanho) {
            r.corpo.append(dados, tamanho);
            return TipoDeMidia(r.tipo) != "text/event-stream";
          });
    } else {
      httplib::Request q;
      q.method = pedido.metodo;
      q.path = pedido.caminho;
      q.headers = cabecalhos;
      q.body = pedido.corpo;
      q.set_header("Content-Type", "application/json");
      auto resposta = cliente.send(q);
      if (resposta) {
        r.status = resposta->status;
        r.tipo = resposta->get_header_value("Content-Type");
        r.corpo = resposta->body;
      }
    }
    return r;
  }

  // Every body sent as JSON and documented with a schema is checked against that schema by the
  // validator, in one run for them all.
  void ValidarCorpos(const std::vector<std::pair<std::string, Json>>& casos) {
    Json entrada = {{"definicoes", documento_.at("definitions")}, {"casos", Json::array()}};
    for (const auto& [nome, caso] : casos) entrada["casos"].push_back(caso);
    const auto arquivo = pasta_ / "casos.json";
    teste::GravarArquivo(arquivo, entrada.dump());
    teste::Processo validador({"/usr/bin/python3",
                               std::string(TARVEX_FONTE_DIR) + "/tests/service/validar_esquemas.py",
                               arquivo.string()});
    EXPECT_EQ(validador.AguardarFim(60s), 0) << validador.Saida();
  }

  teste::PastaTemporaria pasta_;
  teste::SimuladorBalancaTeste simulador_{{"--tcp", "0", "--modelo", "2", "--peso", "1.25"}};
  int porta_ = 0;
  std::unique_ptr<teste::Processo> servico_;
  Json documento_;
};

TEST_F(ApiDocumentadaProcesso, DocumentoTemCadaRotaDoRoteador) {
  std::set<std::string> doRoteador, doDocumento;
  for (const auto& [metodo, caminho] : RotasDoServico())
    doRoteador.insert(MetodoEmMinusculas(metodo) + " " + caminho);
  for (const auto& [caminho, operacoes] : documento_.at("paths").items())
    for (const auto& [metodo, operacao] : operacoes.items())
      doDocumento.insert(metodo + " " + caminho);
  EXPECT_EQ(doDocumento, doRoteador);
  EXPECT_FALSE(documento_.contains("basePath")) << "every path is documented whole";
}

// Each route is asked what a client asks: the GETs with the scale stable and unstable, each POST
// with a body it takes (the section as its GET gives it), with a body that is not JSON and with
// one that is JSON but not an object, and every route without the token. Each answer's status
// must be documented for its operation, its media type among those the operation produces, and
// its body must match the documented schema; a JSON answer whose body is not JSON must be
// described, text and all, by its documented response.
TEST_F(ApiDocumentadaProcesso, RespostasDeCadaRotaSeguemODocumento) {
  const auto rotas = RotasDoServico();
  std::map<std::string, std::string> corpoDoGet;
  // Routes whose body the section's GET does not give; any other route gets "{}".
  const std::map<std::string, std::string> corpoValido = {
      {"/api/v1/balanca/preco", R"({"precoKg":12.5})"},
      {"/api/v1/balanca/comando", R"({"comando":"AtivarTara"})"}};

  std::vector<Respondido> respostas;
  auto passarPelosGets = [&] {
    for (const auto& [metodo, caminho] : rotas) {
      if (metodo != "GET") continue;
      respostas.push_back(Enviar({metodo, caminho, ""}));
      if (TipoDeMidia(respostas.back().tipo) == "application/json")
        corpoDoGet[caminho] = respostas.back().corpo;
    }
  };
  passarPelosGets();
  for (const auto& [metodo, caminho] : rotas) {
    if (metodo == "GET") continue;
    std::string corpo = "{}";
    if (auto valido = corpoValido.find(caminho); valido != corpoValido.end())
      corpo = valido->second;
    else if (auto lido = corpoDoGet.find(caminho); lido != corpoDoGet.end())
      corpo = lido->second;
    for (const std::string& enviado : {corpo, std::string("{"), std::string("[]")})
      respostas.push_back(Enviar({metodo, caminho, enviado}));
  }
  ASSERT_EQ(simulador_.Comando("instavel").rfind("OK", 0), 0u);
  passarPelosGets();
  // Last: enough refusals hold the address back, and every later request is refused too.
  for (const auto& [metodo, caminho] : rotas)
    respostas.push_back(Enviar({metodo, caminho, metodo == "GET" ? "" : "{}", false}));

  std::vector<std::pair<std::string, Json>> casos;
  std::set<int> statusVistos;
  for (const Respondido& r : respostas) {
    SCOPED_TRACE(r.Nome());
    statusVistos.insert(r.status);
    const Json* operacao = Operacao(r.pedido.metodo, r.pedido.caminho);
    if (!operacao) {
      ADD_FAILURE() << "undocumented route";
      continue;
    }
    const std::string status = std::to_string(r.status);
    if (!operacao->at("responses").contains(status)) {
      ADD_FAILURE() << "undocumented status; body: " << r.corpo.substr(0, 200);
      continue;
    }
    const Json& documentada = operacao->at("responses").at(status);
    if (r.tipo.empty()) {
      EXPECT_EQ(r.corpo, "") << "a body goes with its content type";
      continue;
    }
    bool produzido = false;
    for (const Json& tipo : operacao->at("produces"))
      produzido = produzido || TipoDeMidia(tipo.get<std::string>()) == TipoDeMidia(r.tipo);
    EXPECT_TRUE(produzido) << r.tipo << " not in " << operacao->at("produces").dump();
    if (TipoDeMidia(r.tipo) != "application/json") continue;
    Json corpo = Json::parse(r.corpo, nullptr, false);
    if (corpo.is_discarded()) {
      EXPECT_NE(documentada.at("description").get<std::string>().find(r.corpo), std::string::npos)
          << "a body that is not JSON is described by its response";
      continue;
    }
    if (!documentada.contains("schema")) {
      ADD_FAILURE() << "JSON body with no schema: " << r.corpo;
      continue;
    }
    casos.push_back(
        {r.Nome(),
         {{"nome", r.Nome()}, {"esquema", documentada.at("schema")}, {"corpo", std::move(corpo)}}});
  }
  // What the passes must have met for the test to mean anything: successes, a created section,
  // the refused body, the failed reading and the missing token.
  for (int status : {200, 201, 400, 500, 401}) EXPECT_TRUE(statusVistos.count(status)) << status;
  ValidarCorpos(casos);
}

}  // namespace
}  // namespace tarvex
