#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvex::teste {

// One request to a running service and what its answer must be. The same table runs against
// the Linux service and the Windows one under Wine, so both serve the same bytes.
struct VerificacaoHttp {
  std::string metodo;
  std::string caminho;
  std::string corpo;  // sent as application/json when not empty
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  int status;
  std::string corpoEsperado;  // the whole body; "*" followed by a text: a body that holds it
  std::vector<std::pair<std::string, std::string>> cabecalhosEsperados;
};

// The basic checks: routes, bodies, errors, CORS and a save through the API. They expect a
// service whose scale (IdBalanca DEMO, model 2) weighs 1.25 kg and whose webhook goes to
// "http://127.0.0.1:9"; the save leaves EndpointEnvioPeso=pesos in config.ini.
const std::vector<VerificacaoHttp>& VerificacoesBasicas();

// Runs the table against 127.0.0.1:`porta`; one text per check that failed, empty when all held.
std::vector<std::string> ConferirVerificacoes(int porta);

}  // namespace tarvex::teste
