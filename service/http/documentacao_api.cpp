/*
 * Builds the Swagger 2.0 JSON that describes the API, and the HTML page that shows it.
 * GerarDocumentoSwagger feeds each route in turn to a Documento, which fills one ordered_json
 * tree, so keys come out in insertion order: paths as the routes arrive, body types under
 * "definitions" once per name, and tags in order of first use. When the API asks for a token, the
 * document declares the Authorization header for all operations, lifts it for the free paths, and
 * adds the 401 and 429 answers to the rest.
 */
#include "service/http/documentacao_api.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/conversoes.h"
#include "service/http/acesso_api.h"

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

Json EsquemaPropriedade(TipoJson tipo) {
  switch (tipo) {
    case TipoJson::Inteiro:
      return {{"type", "integer"}, {"format", "int32"}};
    case TipoJson::Real:
      return {{"type", "number"}, {"format", "double"}};
    case TipoJson::Logico:
      return {{"type", "boolean"}};
    case TipoJson::Lista:
      return {{"type", "array"}, {"items", {{"type", "object"}}}};
    case TipoJson::ListaDeTextos:
      return {{"type", "array"}, {"items", {{"type", "string"}}}};
    case TipoJson::Objeto:
      return {{"type", "object"}};
    case TipoJson::Texto:
      break;
  }
  // Texto, and any value no case names, reaches this string schema.
  return {{"type", "string"}};
}

Json Definicao(const TipoDocumentado& tipo) {
  Json propriedades = Json::object();
  Json obrigatorias = Json::array();
  for (const auto& propriedade : tipo.Propriedades) {
    propriedades[propriedade.Nome] = EsquemaPropriedade(propriedade.Tipo);
    // A property marked Sempre is listed as required; the others may be absent.
    if (propriedade.Sempre) obrigatorias.push_back(propriedade.Nome);
  }
  Json definicao = {{"type", "object"}, {"properties", propriedades}};
  // An empty list is not a valid "required".
  if (!obrigatorias.empty()) definicao["required"] = std::move(obrigatorias);
  return definicao;
}

Json Referencia(const TipoDocumentado& tipo) {
  return {{"$ref", "#/definitions/" + tipo.Nome}};
}

class Documento {
 public:
  // No base path: the routes do not share one ("/metrics", "/monitor"), and Swagger 2.0 would
  // put it before every path.
  explicit Documento(const InformacaoApi& informacao) : exigeToken_(informacao.ExigeToken) {
    raiz_["swagger"] = "2.0";
    raiz_["info"] = {{"title", informacao.Titulo}, {"version", informacao.Versao}};
    raiz_["tags"] = Json::array();
    raiz_["paths"] = Json::object();
    raiz_["definitions"] = Json::object();
    if (informacao.ExigeToken) {
      // Swagger 2.0 knows no bearer scheme: the header is declared whole, "Bearer " included.
      raiz_["securityDefinitions"] = {
          {"Bearer",
           {{"type", "apiKey"},
            {"in", "header"},
            {"name", "Authorization"},
            {"description", "Informe \"Bearer \" seguido do token da API (TokenAPI)."}}}};
      // This requirement holds for every operation that does not set its own "security".
      raiz_["security"] = Json::array({{{"Bearer", Json::array()}}});
    }
  }

  void Acrescentar(const RotaDocumentada& rota) {
    const OperacaoDocumentada& operacao = rota.Operacao;
    Json json = {{"tags", {operacao.Tag}},
                 {"summary", operacao.Resumo},
                 {"description", operacao.Descricao}};
    if (operacao.Corpo) {
      json["consumes"] = {"application/json"};
      // A body is always declared required and is described by a reference to its type's
      // definition.
      json["parameters"] = {{{"in", "body"},
                             {"name", operacao.Corpo->Nome},
                             {"description", operacao.Corpo->Descricao},
                             {"required", true},
                             {"schema", Usar(operacao.Corpo->Tipo)}}};
    }
    json["produces"] =
        operacao.Produz.empty() ? Json::array({"application/json"}) : Json(operacao.Produz);
    json["responses"] = Respostas(operacao.Respostas);
    if (exigeToken_) {
      // The pages and the document are served without the token, which the rest asks for.
      if (CaminhoLivre(rota.Caminho))
        json["security"] = Json::array();
      else
        AcrescentarRecusas(json);
    }
    AcrescentarTag(operacao.Tag);
    // Paths are keyed by the full route path and the lowercased method, so GET and POST of one
    // path share an entry, while a repeated path and method replaces the earlier operation.
    raiz_["paths"][rota.Caminho][Minusculas(rota.Metodo)] = std::move(json);
  }

  // Compact text, with no indentation.
  std::string Texto() const { return raiz_.dump(); }

 private:
  Json Usar(const TipoDocumentado& tipo) {
    // The first type seen under a name defines it; a later type with that name and other
    // properties still points to the first definition.
    if (!raiz_["definitions"].contains(tipo.Nome))
      raiz_["definitions"][tipo.Nome] = Definicao(tipo);
    return Referencia(tipo);
  }

  Json Respostas(const std::vector<RespostaDocumentada>& respostas) {
    Json json = Json::object();
    for (const auto& resposta : respostas) {
      Json descrita = {{"description", resposta.Descricao}};
      if (resposta.Corpo) descrita["schema"] = Usar(*resposta.Corpo);
      // Answers are keyed by status as text, such as "200"; of two answers with one status, the
      // later one stays.
      json[std::to_string(resposta.Status)] = std::move(descrita);
    }
    return json;
  }

  // The token is checked before any route, so every route it guards may answer so, in JSON.
  void AcrescentarRecusas(Json& operacao) {
    Json& produz = operacao["produces"];
    if (std::find(produz.begin(), produz.end(), "application/json") == produz.end())
      produz.push_back("application/json");
    Json& respostas = operacao["responses"];
    const std::pair<const char*, const char*> recusas[] = {
        {"401", "Token ausente ou inválido"},
        {"429", "Endereço bloqueado após tentativas com token inválido"}};
    for (const auto& [status, descricao] : recusas)
      if (!respostas.contains(status))
        respostas[status] = {{"description", descricao}, {"schema", Usar(TipoErroResponse())}};
  }

  void AcrescentarTag(const std::string& tag) {
    Json& tags = raiz_["tags"];
    // Linear search over the tags listed so far, which keeps them in first-use order.
    bool conhecida = std::any_of(tags.begin(), tags.end(),
                                 [&](const Json& existente) { return existente["name"] == tag; });
    if (!conhecida) tags.push_back({{"name", tag}});
  }

  const bool exigeToken_;
  Json raiz_;
};

}  // namespace

std::string GerarDocumentoSwagger(const InformacaoApi& informacao,
                                  const std::vector<RotaDocumentada>& rotas) {
  Documento documento(informacao);
  for (const auto& rota : rotas) documento.Acrescentar(rota);
  return documento.Texto();
}

std::string PaginaSwaggerUi(const std::string& pastaRecursos, const std::string& caminhoDocumento) {
  // Both arguments are placed as given, with a file name directly after pastaRecursos, so it must
  // end in "/": "/swagger/doc/" gives "/swagger/doc/swagger-ui.css". validatorUrl null keeps the
  // viewer from sending the document to an online validator.
  return R"(<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="UTF-8">
<title>ServiceTarvex - API</title>
<link rel="stylesheet" type="text/css" href=")" +
         pastaRecursos + R"(swagger-ui.css">
<link rel="icon" type="image/png" href=")" +
         pastaRecursos + R"(favicon-32x32.png" sizes="32x32">
<link rel="icon" type="image/png" href=")" +
         pastaRecursos + R"(favicon-16x16.png" sizes="16x16">
<style>html { box-sizing: border-box; overflow-y: scroll; } body { margin: 0; background: #fafafa; }</style>
</head>
<body>
<div id="swagger-ui"></div>
<script src=")" +
         pastaRecursos + R"(swagger-ui-bundle.js" charset="UTF-8"></script>
<script src=")" +
         pastaRecursos + R"(swagger-ui-standalone-preset.js" charset="UTF-8"></script>
<script>
window.onload = function () {
  window.ui = SwaggerUIBundle({
    url: ")" +
         caminhoDocumento + R"(",
    dom_id: "#swagger-ui",
    deepLinking: true,
    validatorUrl: null,
    presets: [SwaggerUIBundle.presets.apis, SwaggerUIStandalonePreset],
    plugins: [SwaggerUIBundle.plugins.DownloadUrl],
    layout: "StandaloneLayout"
  });
};
</script>
</body>
</html>
)";
}

}  // namespace tarvex
