/*
 * Holds a fixed table of basic HTTP checks and runs it, in order, against a service on 127.0.0.1.
 * Each entry is sent with its method, headers and body. The answer's status, body and listed
 * headers are then compared with the entry. Every mismatch becomes one line of text instead of
 * stopping the run, so a single call reports all differences. The order matters: the GET of
 * /api/v1/webhook expects the EndpointEnvioPeso saved by the POST just before it.
 */
#include "tests/comum/verificacoes_http.h"

#include <httplib.h>

#include <chrono>

namespace tarvex::teste {

using namespace std::chrono_literals;

const std::vector<VerificacaoHttp>& VerificacoesBasicas() {
  // Built once, on the first call. Entries whose expected body starts with "*" match by
  // containment: "*swagger-ui" passes for any body that holds swagger-ui.
  static const std::vector<VerificacaoHttp> tabela = {
      {"GET",
       "/test",
       "",
       {},
       200,
       "Texto fixo retornado pelo servidor.",
       {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}}},
      {"GET",
       "/api/v1/peso",
       "",
       {},
       200,
       R"({"peso":1.25})",
       {{"Content-Type", "application/json"}}},
      {"GET", "/api/v1/balanca", "", {}, 200, R"(*"IdBalanca":"DEMO","Modelo":2,)", {}},
      {"GET", "/nao/existe", "", {}, 404, "Not Found", {}},
      {"POST", "/test", "", {}, 405, "Method Not Allowed", {}},
      {"OPTIONS",
       "/api/v1/peso",
       "",
       {{"Origin", "http://caixa.local"}},
       204,
       "",
       {{"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Allow-Methods", "*"},
        {"Access-Control-Allow-Headers", "*"}}},
      {"POST", "/api/v1/webhook", "", {}, 400, "JSON inválido.", {}},
      {"POST",
       "/api/v1/webhook",
       R"({"URL":"http://127.0.0.1:9","EndpointEnvioPeso":"pesos"})",
       {},
       201,
       R"({"mensagem":"Configura\u00E7\u00E3o do Webhook salva com sucesso."})",
       {}},
      {"GET", "/api/v1/webhook", "", {}, 200, R"(*"EndpointEnvioPeso":"pesos")", {}},
      {"GET", "/swagger/doc/html", "", {}, 200, "*swagger-ui", {}},
      {"GET", "/swagger/doc/json", "", {}, 200, R"(*"swagger":"2.0")", {}},
  };
  return tabela;
}

namespace {

// An expected "*" alone matches any body, and an empty expected body matches only an empty body.
bool CorpoConfere(const std::string& esperado, const std::string& corpo) {
  if (!esperado.empty() && esperado.front() == '*')
    return corpo.find(esperado.substr(1)) != std::string::npos;
  return corpo == esperado;
}

}  // namespace

std::vector<std::string> ConferirVerificacoes(int porta) {
  std::vector<std::string> falhas;
  // One client serves every check. The read time-out of 15 seconds bounds a slow route.
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_connection_timeout(5s);
  cliente.set_read_timeout(15s);
  for (const auto& v : VerificacoesBasicas()) {
    const std::string nome = v.metodo + " " + v.caminho + (v.corpo.empty() ? "" : " " + v.corpo);
    httplib::Headers cabecalhos(v.cabecalhos.begin(), v.cabecalhos.end());
    // Any method other than GET or OPTIONS goes out as POST with the body as application/json,
    // even when the body is empty. A new method in the table therefore needs its own branch here.
    httplib::Result r = v.metodo == "GET" ? cliente.Get(v.caminho, cabecalhos)
                        : v.metodo == "OPTIONS"
                            ? cliente.Options(v.caminho, cabecalhos)
                            : cliente.Post(v.caminho, cabecalhos, v.corpo, "application/json");
    if (!r) {
      falhas.push_back(nome + ": sem resposta");
      continue;
    }
    // Status and body are checked separately, so one wrong answer can add two lines.
    if (r->status != v.status)
      falhas.push_back(nome + ": status " + std::to_string(r->status) + ", esperado " +
                       std::to_string(v.status) + " (" + r->body + ")");
    if (!CorpoConfere(v.corpoEsperado, r->body))
      falhas.push_back(nome + ": corpo " + r->body + ", esperado " + v.corpoEsperado);
    // get_header_value gives an empty string for a missing header, so a missing header shows as
    // ''.
    for (const auto& [cabecalho, valor] : v.cabecalhosEsperados)
      if (r->get_header_value(cabecalho) != valor)
        falhas.push_back(nome + ": " + cabecalho + " = '" + r->get_header_value(cabecalho) +
                         "', esperado '" + valor + "'");
  }
  return falhas;
}

}  // namespace tarvex::teste
