/*
 * Starts the service's HTTP server on a free port with the API routes and the Swagger pages, then
 * queries it through an httplib client. The fixture's Iniciar registers the handlers, starts
 * listening and opens the client, so it must run before any request. Documento then fetches the
 * JSON document and parses it into an ordered_json, which keeps keys in document order so tests
 * can compare the order of paths, responses and properties. The tests check which handler each
 * route reaches, what is left when no handlers are given, the document's operations and types, and
 * that the HTML page loads all its files from the service.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "service/api/rotas_api.h"
#include "service/aplicacao/server_initializer.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Every API handler answers with its own name, so a test sees which one ran.
TratadoresApi TratadoresNomeados() {
  // Each returned handler captures its own copy of the name, so it still holds it after nomeado
  // returns; the handler ignores the request and sets only the body.
  auto nomeado = [](std::string nome) {
    return [nome](const PedidoHttp&, RespostaHttp& r) { r.Corpo = nome; };
  };
  // The braces fill TratadoresApi by position, so a swapped entry would attach a name to another
  // route; RotasDaApiChamamOsTratadoresDados catches that because each body must equal the name
  // expected for its path.
  return {nomeado("ParamUpdate"), nomeado("GetPeso"), nomeado("GetBalanca"), nomeado("GetWebhook"),
          nomeado("GetService"), nomeado("CadastrarBalanca"), nomeado("CadastrarWebhook"),
          nomeado("CadastrarService"), nomeado("EnviarPrecoKg"), nomeado("EnviarComando"),
          nomeado("GetMqtt"), nomeado("CadastrarMqtt"), nomeado("GetMetricas"),
          nomeado("GetLeitura"), nomeado("GetDescricaoConfiguracao"), nomeado("GetConfiguracao"),
          nomeado("SalvarConfiguracao"), nomeado("GetPesoDetalhado"), nomeado("TestarWebhook"),
          nomeado("GetEstadoMqtt"),
          // No hub: neither the live stream nor its pages.
          nullptr};
}

// The values of the page's src="..." and href="..." attributes.
std::vector<std::string> Referencias(const std::string& pagina) {
  // Each attribute pattern is scanned over the whole page in turn, so every src value comes before
  // every href value, each in page order. The leading space keeps names such as data-src from
  // matching.
  std::vector<std::string> valores;
  // A std::string rather than the literal, so size() gives the length of the pattern to skip.
  for (const std::string atributo : {" src=\"", " href=\""}) {
    // Searching again from inicio + 1 moves past the match just found; without the + 1 the loop
    // would find the same match forever.
    for (auto inicio = pagina.find(atributo); inicio != std::string::npos;
         inicio = pagina.find(atributo, inicio + 1)) {
      auto valor = inicio + atributo.size();
      // The value runs up to the next quote. If no quote follows, find returns npos and substr
      // clamps the count, so the value runs to the end of the page. Example: `
      // src="/swagger/doc/a.js"` yields "/swagger/doc/a.js".
      valores.push_back(pagina.substr(valor, pagina.find('"', valor) - valor));
    }
  }
  return valores;
}

class ServidorDocumentado : public ::testing::Test {
 protected:
  // Routes are registered before Escutar, so they already exist when the first request arrives.
  // cliente stays null until this runs.
  void Iniciar(const TratadoresApi& tratadores) {
    InitializeAPIs(alvo.servidor, tratadores);
    alvo.Escutar();
    cliente = std::make_unique<httplib::Client>("127.0.0.1", alvo.porta);
  }

  // EXPECT rather than ASSERT because the method returns a value. Without a response it returns an
  // empty Json, so later lookups compare against null and fail instead of crashing. A body that is
  // not valid JSON makes parse throw, which fails the test.
  Json Documento() {
    auto r = cliente->Get("/swagger/doc/json");
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    return Json::parse(r->body);
  }

  // Only servidor, porta and Escutar of this member are used here; Iniciar reads the port after
  // listening has started.
  teste::ServidorDeTeste alvo;
  std::unique_ptr<httplib::Client> cliente;
};

// Every GET and POST route must reach the handler in its matching position. A POST sends "{}" as
// application/json, so the body check passes before the handler runs.
TEST_F(ServidorDocumentado, RotasDaApiChamamOsTratadoresDados) {
  Iniciar(TratadoresNomeados());
  const std::pair<const char*, const char*> gets[] = {
      {"/paramupdate", "ParamUpdate"},
      {"/api/v1/peso", "GetPeso"},
      {"/api/v1/balanca", "GetBalanca"},
      {"/api/v1/webhook", "GetWebhook"},
      {"/api/v1/service", "GetService"},
      {"/api/v1/mqtt", "GetMqtt"},
      {"/metrics", "GetMetricas"},
      {"/api/v1/leitura", "GetLeitura"},
      {"/api/v1/peso/detalhe", "GetPesoDetalhado"},
      {"/api/v1/mqtt/estado", "GetEstadoMqtt"},
      {"/api/v1/configuracao/descricao", "GetDescricaoConfiguracao"},
      {"/api/v1/configuracao", "GetConfiguracao"}};
  for (const auto& [caminho, nome] : gets) {
    auto r = cliente->Get(caminho);
    ASSERT_TRUE(r) << caminho;
    EXPECT_EQ(r->body, nome) << caminho;
  }
  const std::pair<const char*, const char*> posts[] = {
      {"/api/v1/balanca", "CadastrarBalanca"},      {"/api/v1/webhook", "CadastrarWebhook"},
      {"/api/v1/service", "CadastrarService"},      {"/api/v1/balanca/preco", "EnviarPrecoKg"},
      {"/api/v1/balanca/comando", "EnviarComando"}, {"/api/v1/mqtt", "CadastrarMqtt"},
      {"/api/v1/webhook/teste", "TestarWebhook"},   {"/api/v1/configuracao", "SalvarConfiguracao"}};
  for (const auto& [caminho, nome] : posts) {
    auto r = cliente->Post(caminho, "{}", "application/json");
    ASSERT_TRUE(r) << caminho;
    EXPECT_EQ(r->body, nome) << caminho;
  }
  // /paramupdate is served only for GET; a POST to it must return 405, not 404: the path is known
  // but the method is not.
  auto r = cliente->Post("/paramupdate", "", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 405);
}

// With an empty TratadoresApi the API paths answer 404, while /test and the documentation are
// still served. The document then lists only /test and the /swagger/doc/ paths.
TEST_F(ServidorDocumentado, SemTratadoresSoHaTesteEDocumentacao) {
  Iniciar(TratadoresApi{});
  for (const char* caminho : {"/paramupdate", "/api/v1/peso", "/api/v1/service"}) {
    auto r = cliente->Get(caminho);
    ASSERT_TRUE(r) << caminho;
    EXPECT_EQ(r->status, 404) << caminho;
  }
  auto r = cliente->Get("/test");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  Json documento = Documento();
  EXPECT_EQ(documento["swagger"], "2.0");
  for (const auto& [caminho, operacoes] : documento["paths"].items())
    EXPECT_TRUE(caminho == "/test" || caminho.starts_with("/swagger/doc/")) << caminho;
}

// Checks the document's content against the registered routes, and that it sets no basePath, so
// each path is complete as written.
TEST_F(ServidorDocumentado, DocumentoNomeiaAsOperacoes) {
  Iniciar(TratadoresNomeados());
  Json documento = Documento();
  EXPECT_EQ(documento["swagger"], "2.0");
  EXPECT_FALSE(documento.contains("basePath"));

  std::vector<std::string> caminhos;
  // Because the document is ordered_json, this vector keeps the document's order; the expected
  // list therefore checks order too: the documentation's own files first, then /test, the API
  // routes, and /metrics last.
  for (const auto& [caminho, operacoes] : documento["paths"].items()) caminhos.push_back(caminho);
  // Every route under its own path, the ones outside "/api/v1" included.
  EXPECT_EQ(caminhos, (std::vector<std::string>{"/swagger/doc/html",
                                                "/swagger/doc/json",
                                                "/swagger/doc/swagger-ui.css",
                                                "/swagger/doc/swagger-ui-bundle.js",
                                                "/swagger/doc/swagger-ui-standalone-preset.js",
                                                "/swagger/doc/favicon-32x32.png",
                                                "/swagger/doc/favicon-16x16.png",
                                                "/test",
                                                "/paramupdate",
                                                "/api/v1/peso",
                                                "/api/v1/leitura",
                                                "/api/v1/balanca",
                                                "/api/v1/webhook",
                                                "/api/v1/service",
                                                "/api/v1/balanca/preco",
                                                "/api/v1/balanca/comando",
                                                "/api/v1/mqtt",
                                                "/api/v1/peso/detalhe",
                                                "/api/v1/webhook/teste",
                                                "/api/v1/mqtt/estado",
                                                "/api/v1/configuracao/descricao",
                                                "/api/v1/configuracao",
                                                "/metrics"}));

  // One row per expected operation. A null descricao means the description is not checked. An
  // empty tipoResposta means the first listed response must have no schema.
  struct Operacao {
    const char* caminho;
    const char* metodo;
    const char* tag;
    const char* resumo;
    const char* descricao;
    std::vector<std::string> respostas;
    const char* tipoResposta;  // of the first response; empty when it has none
  };
  const Operacao operacoes[] = {
      {"/api/v1/peso",
       "get",
       "Balança",
       "Obter Peso",
       "Retorna o peso lido da balança",
       {"200", "500"},
       "TPesoResponse"},
      {"/api/v1/leitura", "get", "Balança", "Obter Leitura", nullptr, {"200"}, "TLeituraResponse"},
      {"/api/v1/balanca",
       "get",
       "Balança",
       "Obter Cadastro Balança",
       "Retorna o cadastro da balança",
       {"200", "500"},
       "TBalancaResponse"},
      {"/api/v1/webhook",
       "get",
       "Webhook",
       "Obter Cadastro WebHook",
       "Retorna o cadastro do WebHook",
       {"200", "500"},
       "TWebhookResponse"},
      {"/api/v1/service",
       "get",
       "Service",
       "Obter Cadastro Service",
       "Retorna o cadastro do Service",
       {"200", "500"},
       "TServiceResponse"},
      {"/api/v1/balanca",
       "post",
       "Balança",
       "Cadastrar Balança",
       "Registra uma nova balança no sistema",
       {"201", "400", "500"},
       "TBalancaSalvaResponse"},
      {"/api/v1/webhook",
       "post",
       "Webhook",
       "Cadastrar WebHook",
       "Registra dados de acesso ao WebHook",
       {"201", "400", "500"},
       "TMensagemResponse"},
      {"/api/v1/service",
       "post",
       "Service",
       "Configurar Service",
       "Configuração do serviço",
       {"201", "400", "500"},
       "TMensagemResponse"},
      {"/api/v1/balanca/preco",
       "post",
       "Balança",
       "Enviar Preço/Kg",
       "Mostra o preço por quilo no visor da balança (modelos que o recebem: Toledo). O preço vai "
       "em centésimos, até 9999.99; a balança confirma com ACK",
       {"200", "400", "409", "502", "503", "504", "500"},
       "TEnvioResponse"},
      {"/api/v1/balanca/comando",
       "post",
       "Balança",
       "Enviar Comando",
       "Envia um comando de operador à balança: AtivarTara, DesativarTara, ZerarDispositivo, "
       "LigarDisplay ou DesligarDisplay (modelos que os recebem: Toledo). A balança alterna tara e "
       "visor e não responde aos comandos",
       {"200", "400", "409", "503", "500"},
       "TEnvioResponse"},
      {"/api/v1/mqtt",
       "get",
       "MQTT",
       "Obter Cadastro MQTT",
       "Retorna o cadastro do MQTT; a senha, quando definida, vem mascarada",
       {"200", "500"},
       "TMqttResponse"},
      {"/api/v1/mqtt",
       "post",
       "MQTT",
       "Cadastrar MQTT",
       "Registra o servidor MQTT que recebe peso e status. Servidor vazio desliga o MQTT; Senha "
       "ausente ou mascarada mantém a senha gravada",
       {"201", "400", "500"},
       "TMensagemResponse"},
      {"/api/v1/peso/detalhe",
       "get",
       "Balança",
       "Obter Peso Detalhado",
       nullptr,
       {"200"},
       "TPesoDetalhado"},
      {"/api/v1/webhook/teste",
       "post",
       "Webhook",
       "Testar WebHook",
       nullptr,
       {"200"},
       "TTesteWebhook"},
      {"/api/v1/mqtt/estado",
       "get",
       "MQTT",
       "Obter Estado do MQTT",
       nullptr,
       {"200"},
       "TEstadoMqtt"},
      {"/api/v1/configuracao/descricao",
       "get",
       "Service",
       "Descrição da Configuração",
       nullptr,
       {"200"},
       "TDescricaoConfiguracao"},
      {"/api/v1/configuracao",
       "get",
       "Service",
       "Obter Configuração",
       nullptr,
       {"200", "500"},
       "TConfiguracao"},
      {"/api/v1/configuracao",
       "post",
       "Service",
       "Salvar Configuração",
       nullptr,
       {"200", "400", "500"},
       "TConfiguracaoSalva"},
      {"/metrics",
       "get",
       "Service",
       "Obter Métricas",
       "Leituras por resultado e sua duração, envios ao webhook, conexão com a balança, "
       "respostas da API e recusas de token, no formato de texto do Prometheus (versão 0.0.4)",
       {"200"},
       ""},
  };
  // For each row the tags must be a one-element array, the summary must match, and the response
  // codes must appear in exactly this order; for example, the price route lists 500 after 504.
  for (const Operacao& o : operacoes) {
    // Names the method and path in any failure message from this pass of the loop.
    SCOPED_TRACE(std::string(o.metodo) + " " + o.caminho);
    const Json& json = documento["paths"][o.caminho][o.metodo];
    EXPECT_EQ(json["tags"], Json::array({o.tag}));
    EXPECT_EQ(json["summary"], o.resumo);
    if (o.descricao) {
      EXPECT_EQ(json["description"], o.descricao);
    }
    std::vector<std::string> respostas;
    for (const auto& [status, resposta] : json["responses"].items()) respostas.push_back(status);
    EXPECT_EQ(respostas, o.respostas);
    // Only the first listed status has its schema checked: 200 for GET /api/v1/peso, which must
    // point to #/definitions/TPesoResponse.
    const Json& primeira = json["responses"][o.respostas.front()];
    // Tests the first character, so "" (as in the /metrics row) takes the branch that requires no
    // schema. Every row gives a non-null pointer.
    if (*o.tipoResposta) {
      EXPECT_EQ(primeira["schema"]["$ref"], std::string("#/definitions/") + o.tipoResposta);
    } else {
      EXPECT_FALSE(primeira.contains("schema"));
    }
  }

  // The webhook POST takes its body as the first parameter, which is required and described by
  // TWebhookRequest.
  const Json& corpo = documento["paths"]["/api/v1/webhook"]["post"]["parameters"][0];
  EXPECT_EQ(corpo["in"], "body");
  EXPECT_EQ(corpo["name"], "Webhook data");
  EXPECT_EQ(corpo["description"], "Dados para configurar o Webhook");
  EXPECT_EQ(corpo["required"], true);
  EXPECT_EQ(corpo["schema"]["$ref"], "#/definitions/TWebhookRequest");
  // A GET with no body declares no parameters key at all, and it produces JSON.
  EXPECT_FALSE(documento["paths"]["/api/v1/peso"]["get"].contains("parameters"));
  EXPECT_EQ(documento["paths"]["/api/v1/peso"]["get"]["produces"],
            Json::array({"application/json"}));
  // /metrics declares the Prometheus text content type, with its version and charset, instead of
  // JSON.
  EXPECT_EQ(documento["paths"]["/metrics"]["get"]["produces"],
            Json::array({"text/plain; version=0.0.4; charset=utf-8"}));
  // The request types of the price and command routes, and the schema of the price route's 409
  // error response, are also checked by reference.
  EXPECT_EQ(documento["paths"]["/api/v1/balanca/preco"]["post"]["parameters"][0]["schema"]["$ref"],
            "#/definitions/TPrecoKgRequest");
  EXPECT_EQ(
      documento["paths"]["/api/v1/balanca/comando"]["post"]["parameters"][0]["schema"]["$ref"],
      "#/definitions/TComandoRequest");
  EXPECT_EQ(
      documento["paths"]["/api/v1/balanca/preco"]["post"]["responses"]["409"]["schema"]["$ref"],
      "#/definitions/TErroResponse");
}

// Checks the property names of the response types in document order, and spot-checks the JSON
// Schema types string, integer, boolean and number.
TEST_F(ServidorDocumentado, TiposDescritosPelasPropriedades) {
  Iniciar(TratadoresNomeados());
  Json definicoes = Documento()["definitions"];
  // Captures definicoes by reference and lists the property names of one type in document order.
  // An unknown type yields an empty list.
  auto nomes = [&](const char* tipo) {
    std::vector<std::string> lista;
    for (const auto& [nome, esquema] : definicoes[tipo]["properties"].items())
      lista.push_back(nome);
    return lista;
  };
  EXPECT_EQ(nomes("TPesoResponse"), (std::vector<std::string>{"peso"}));
  EXPECT_EQ(nomes("TBalancaResponse"), (std::vector<std::string>{"IdBalanca",
                                                                 "Modelo",
                                                                 "Porta",
                                                                 "BaudRate",
                                                                 "DataBits",
                                                                 "Parity",
                                                                 "StopBits",
                                                                 "HandShake",
                                                                 "AtivarLogTxt",
                                                                 "MonitorarBalanca",
                                                                 "IntervaloMonitorarMs",
                                                                 "QtdTentativasLeituraErro",
                                                                 "IntervaloTentativasLeitura",
                                                                 "CompararPesoAnterior",
                                                                 "MargemToleranciaPesoKG",
                                                                 "PesoMinimoEnvioKG",
                                                                 "TimeOutLePeso",
                                                                 "Status",
                                                                 "QtdConsistirPesoZeroMonitor",
                                                                 "CaracterTerminator",
                                                                 "Ocupacao",
                                                                 "LeituraRapida"}));
  EXPECT_EQ(nomes("TWebhookResponse"),
            (std::vector<std::string>{"IdIntegracao", "URL", "Token", "EndpointEnvioPeso",
                                      "EndpointEnvioStatus"}));
  EXPECT_EQ(
      nomes("TServiceResponse"),
      (std::vector<std::string>{"Versao", "AtivarLog", "MonitorarBalancaManual",
                                "IntervaloLeituraPesoMonitoraManual", "IntervaloPosEnvioPesoAPI",
                                "IntervaloVerificaBalanca", "PeriodoArmazenamentoLog"}));
  EXPECT_EQ(nomes("TMqttResponse"),
            (std::vector<std::string>{"Servidor", "Porta", "Usuario", "Senha", "CertificadoCA",
                                      "Topico", "Comandos"}));
  // Comandos is the only MQTT field whose type is checked here.
  EXPECT_EQ(definicoes["TMqttResponse"]["properties"]["Comandos"]["type"], "boolean");
  const Json& balanca = definicoes["TBalancaResponse"]["properties"];
  EXPECT_EQ(balanca["IdBalanca"]["type"], "string");
  EXPECT_EQ(balanca["Modelo"]["type"], "integer");
  EXPECT_EQ(balanca["AtivarLogTxt"]["type"], "boolean");
  EXPECT_EQ(balanca["MargemToleranciaPesoKG"]["type"], "number");
  EXPECT_EQ(definicoes["TPesoResponse"]["properties"]["peso"]["type"], "number");
  EXPECT_EQ(definicoes["TPrecoKgRequest"]["properties"]["precoKg"]["type"], "number");
  EXPECT_EQ(definicoes["TComandoRequest"]["properties"]["comando"]["type"], "string");
  EXPECT_EQ(definicoes["TEnvioResponse"]["properties"]["enviado"]["type"], "boolean");
  EXPECT_EQ(definicoes["TErroResponse"]["properties"]["erro"]["type"], "string");
}

// The page must use no absolute http: or https: URL anywhere in its body, so it loads nothing from
// outside the service. It must name "/swagger/doc/json" as a quoted string.
TEST_F(ServidorDocumentado, PaginaCarregaTudoDoProprioServico) {
  Iniciar(TratadoresNomeados());
  auto pagina = cliente->Get("/swagger/doc/html");
  ASSERT_TRUE(pagina);
  EXPECT_EQ(pagina->status, 200);
  EXPECT_TRUE(pagina->get_header_value("Content-Type").starts_with("text/html"));
  EXPECT_EQ(pagina->body.find("http:"), std::string::npos);
  EXPECT_EQ(pagina->body.find("https:"), std::string::npos);
  EXPECT_NE(pagina->body.find("\"/swagger/doc/json\""), std::string::npos);

  std::set<std::string> tipos;
  int scripts = 0;
  // Each referenced file must sit under /swagger/doc/, answer 200 and be larger than 100 bytes,
  // which rules out empty bodies. Its Content-Type is collected for the check below.
  for (const std::string& caminho : Referencias(pagina->body)) {
    SCOPED_TRACE(caminho);
    EXPECT_TRUE(caminho.starts_with("/swagger/doc/"));
    auto arquivo = cliente->Get(caminho);
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(arquivo->status, 200);
    EXPECT_GT(arquivo->body.size(), 100u);
    tipos.insert(arquivo->get_header_value("Content-Type"));
    if (caminho.ends_with(".js")) ++scripts;
  }
  // Exactly two scripts, and only the three content types for JavaScript, CSS and PNG across all
  // files.
  EXPECT_EQ(scripts, 2);
  EXPECT_EQ(tipos, (std::set<std::string>{"application/javascript", "text/css", "image/png"}));
}

}  // namespace
}  // namespace tarvex
