#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/json_escrita.h"
#include "service/nucleo/config.h"
#include "service/nucleo/tipos_documentados.h"

namespace tarvex {

// What a resource handler answers; the server copies it onto the HTTP response.
struct RespostaApi {
  int status = 200;
  std::string tipo = "application/json";
  std::string corpo;
};

struct TPesoResponse {
  double Peso = 0;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

struct TAPIError {
  std::int32_t Codigo = 0;
  std::string Erro;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

// Copies of the configuration records taken when the answer is built. Their members, and the
// properties the API document gives them, follow the description of config.ini.
struct TBalancaResponse {
  TConfigBalanca Config;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

struct TWebhookResponse {
  TConfigWebHook Config;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

// The password goes out masked: an answer never carries it in clear.
struct TMqttResponse {
  TConfigMqtt Config;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

// What TMqttResponse shows in place of a password that is set; a POST that sends it back keeps
// the stored password.
inline constexpr const char* kSenhaMascarada = "********";

struct TServiceResponse {
  TConfigService Config;
  ObjetoJson ToJSON() const;
  static TipoDocumentado Tipo();
};

// The answer of GET "/api/v1/peso" for a reading: 200 with the weight, 500 with a code. The live
// stream's weight events carry the same body.
RespostaApi RespostaDoPeso(double peso, const std::string& nomeServico);

// One reading with its facts: a weight in kilograms or a weight code, which scale it is and when
// the scale answered.
struct Leitura {
  double Peso = 0;
  std::string IdBalanca;
  std::chrono::system_clock::time_point LidoEm;
};

// The body of a reading: the members of RespostaDoPeso's body, then "estavel", "idBalanca" and
// "lidoEm" (ISO 8601, UTC, milliseconds). A code is a state of the scale, not a failure: the
// answer is 200 either way.
RespostaApi RespostaDaLeitura(const Leitura& leitura, const std::string& nomeServico);
std::string DataHoraIso(std::chrono::system_clock::time_point momento);

}  // namespace tarvex
