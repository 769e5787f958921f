#pragma once

#include <cstdint>
#include <string>

#include "base/json_escrita.h"
#include "service/config.h"
#include "service/documentacao_api.h"

namespace tarvex {

struct TPesoResponse {
  double Peso = 0;
  ObjetoJson ToJSON() const;
};

struct TAPIError {
  std::int32_t Codigo = 0;
  std::string Erro;
  ObjetoJson ToJSON() const;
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

}  // namespace tarvex
