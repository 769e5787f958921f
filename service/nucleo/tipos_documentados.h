#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvex {

// How the API document describes a body and an operation. The bodies describe themselves with
// these types, and each route carries its operation, so the document is built from what exists.
// Lista holds objects; ListaDeTextos, strings.
enum class TipoJson { Texto, Inteiro, Real, Logico, Lista, ListaDeTextos, Objeto };

struct PropriedadeDocumentada {
  std::string Nome;
  TipoJson Tipo;
  // Present in every body of the type; a member that only some bodies carry, or that a request
  // may leave out, is not.
  bool Sempre = true;
};

// A body type as the API document describes it: its public properties, in declaration order.
struct TipoDocumentado {
  std::string Nome;
  std::vector<PropriedadeDocumentada> Propriedades;
};

// The body of a refusal or a failure that carries no weight code: {"erro": "..."}.
inline TipoDocumentado TipoErroResponse() {
  return {"TErroResponse", {{"erro", TipoJson::Texto}}};
}

struct RespostaDocumentada {
  int Status;
  std::string Descricao;
  std::optional<TipoDocumentado> Corpo;
};

// The required body parameter of an operation.
struct ParametroCorpo {
  std::string Nome;
  std::string Descricao;
  TipoDocumentado Tipo;
};

struct OperacaoDocumentada {
  std::string Tag;
  std::string Resumo;
  std::string Descricao;
  std::optional<ParametroCorpo> Corpo;
  std::vector<RespostaDocumentada> Respostas;
  // The content types of the answers; none given: "application/json".
  std::vector<std::string> Produz = {};
};

struct RotaDocumentada {
  std::string Metodo;
  std::string Caminho;
  OperacaoDocumentada Operacao;
};

struct InformacaoApi {
  std::string Titulo;
  std::string Versao;
  // Every operation asks for "Authorization: Bearer <token>", which the page's "Authorize" sends.
  bool ExigeToken = false;
};

}  // namespace tarvex
