/*
 * Turns the answer types into JSON bodies and into their descriptions for the API document. The
 * configuration answers share two templates driven by the field table CamposEm<R>. CorpoDoRegistro
 * writes each field in the body order with the writer call that matches its C++ type, and
 * TipoDoRegistro lists the fields in the document order with the matching TipoJson. The weight and
 * error bodies are written by hand.
 */
#include "service/nucleo/respostas.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace tarvex {
namespace {

template <class R>
ObjetoJson CorpoDoRegistro(const R& registro) {
  ObjetoJson json;
  // A field that the body order does not list is not written.
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Corpo)) {
    std::visit(
        [&](const auto& valor) {
          using T = std::decay_t<decltype(valor)>;
          if constexpr (std::is_same_v<T, bool>) {
            json.Logico(campo->Nome, valor);
          } else if constexpr (std::is_same_v<T, double>) {
            json.Numero(campo->Nome, valor);
          } else if constexpr (std::is_same_v<T, int>) {
            json.Inteiro(campo->Nome, valor);
          } else {
            json.Texto(campo->Nome, valor);
          }
        },
        ValorDe(registro, campo->Campo));
  }
  return json;
}

template <class R>
TipoJson TipoJsonDe(const CampoDe<R>& campo) {
  return std::visit(
      [](auto ponteiro) {
        using T = std::remove_cvref_t<decltype(std::declval<const R&>().*ponteiro)>;
        if constexpr (std::is_same_v<T, bool>) return TipoJson::Logico;
        if constexpr (std::is_same_v<T, double>) return TipoJson::Real;
        if constexpr (std::is_same_v<T, int>) return TipoJson::Inteiro;
        // This must follow the same dispatch as CorpoDoRegistro, or the document would describe a
        // field with a different type than the body carries.
        return TipoJson::Texto;
      },
      campo);
}

template <class R>
TipoDocumentado TipoDoRegistro(const char* nome) {
  TipoDocumentado tipo{nome, {}};
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Documento))
    tipo.Propriedades.push_back({campo->Nome, TipoJsonDe<R>(campo->Campo)});
  return tipo;
}

}  // namespace

ObjetoJson TPesoResponse::ToJSON() const {
  return ObjetoJson().Numero("peso", Peso);
}

TipoDocumentado TPesoResponse::Tipo() {
  return {"TPesoResponse", {{"peso", TipoJson::Real}}};
}

ObjetoJson TAPIError::ToJSON() const {
  return ObjetoJson().Inteiro("codigo", Codigo).Texto("erro", Erro);
}

TipoDocumentado TAPIError::Tipo() {
  return {"TAPIError", {{"codigo", TipoJson::Inteiro}, {"erro", TipoJson::Texto}}};
}

ObjetoJson TBalancaResponse::ToJSON() const {
  return CorpoDoRegistro(Config);
}

TipoDocumentado TBalancaResponse::Tipo() {
  return TipoDoRegistro<TConfigBalanca>("TBalancaResponse");
}

ObjetoJson TWebhookResponse::ToJSON() const {
  return CorpoDoRegistro(Config);
}

TipoDocumentado TWebhookResponse::Tipo() {
  return TipoDoRegistro<TConfigWebHook>("TWebhookResponse");
}

ObjetoJson TMqttResponse::ToJSON() const {
  // The mask goes on a copy, so Config keeps the password; an empty password stays empty, so the
  // answer still shows whether one is set.
  TConfigMqtt mascarado = Config;
  if (!mascarado.Senha.empty()) mascarado.Senha = kSenhaMascarada;
  return CorpoDoRegistro(mascarado);
}

TipoDocumentado TMqttResponse::Tipo() {
  return TipoDoRegistro<TConfigMqtt>("TMqttResponse");
}

ObjetoJson TServiceResponse::ToJSON() const {
  return CorpoDoRegistro(Config);
}

TipoDocumentado TServiceResponse::Tipo() {
  return TipoDoRegistro<TConfigService>("TServiceResponse");
}

}  // namespace tarvex
