/*
 * Builds and checks MQTT topic names and shapes command replies: TopicoBase picks the base topic,
 * ProblemaNoTopico finds control characters, and CorpoDaResposta merges a status code into a JSON
 * reply body.
 */
#include <algorithm>

#include "base/conversoes.h"
#include "service/saidas/publicador_mqtt.h"

namespace tarvex {
namespace {

std::string SemCuringas(std::string texto) {
  // e.g. "a/b#" becomes "a_b_", which is one topic level with no wildcards.
  std::replace_if(
      texto.begin(), texto.end(), [](char c) { return c == '/' || c == '+' || c == '#'; }, '_');
  return texto;
}

}  // namespace

std::string TopicoBase(const TConfigMqtt& config, const std::string& idBalanca,
                       const std::string& nomeInstancia) {
  // A configured topic wins, with any trailing slashes removed ("x/y//" gives "x/y"); its
  // wildcards are left for Preparar to reject.
  std::string topico = Aparar(config.Topico);
  while (!topico.empty() && topico.back() == '/') topico.pop_back();
  if (!topico.empty()) return topico;
  const std::string id = Aparar(idBalanca);
  // Otherwise the trimmed scale id, or the instance name when that id is blank, goes under
  // "tarvex/".
  return "tarvex/" + SemCuringas(id.empty() ? nomeInstancia : id);
}

std::optional<std::string> ProblemaNoTopico(std::string_view topico) {
  for (std::size_t i = 0; i < topico.size(); ++i) {
    const auto byte = static_cast<unsigned char>(topico[i]);
    // Bytes 0xC2 0x80-0x9F are the UTF-8 form of the C1 control characters; C0 controls and DEL
    // are single bytes.
    const bool c1 = byte == 0xC2 && i + 1 < topico.size() &&
                    static_cast<unsigned char>(topico[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(topico[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1)
      return "o tópico '" + std::string(topico) +
             "' contém caracteres de controle, que o MQTT não aceita";
  }
  return std::nullopt;
}

std::string CorpoDaResposta(int status, const std::string& corpo) {
  const std::string membro = "\"status\":" + std::to_string(status);
  // A body that is not a braced object is replaced, e.g. status 500 with body "x" gives
  // {"status":500}.
  if (corpo.size() < 2 || corpo.front() != '{' || corpo.back() != '}') return "{" + membro + "}";
  // Only blanks inside the braces make the body empty: "{}" with 200 gives {"status":200}, while
  // {"a":1} gives {"a":1,"status":200}.
  const bool vazio = corpo.find_first_not_of(" \t\r\n", 1) == corpo.size() - 1;
  return corpo.substr(0, corpo.size() - 1) + (vazio ? "" : ",") + membro + "}";
}

}  // namespace tarvex
