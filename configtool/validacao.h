#pragma once

#include <string>

namespace tarvex {

// What the check before a save looks at.
struct EntradaValidacao {
  bool modeloEscolhido = false;
  bool monitorarManual = false;
  std::string urlBase;
  std::string endpointPeso;
  bool monitorarBalanca = false;
};

// The findings about contradictory settings, in their order; empty when there is none.
std::string AchadosValidacao(const EntradaValidacao& entrada);

// The warning that asks whether to save anyway: the findings trimmed, then the question.
std::string PerguntaValidacao(const std::string& achados);

}  // namespace tarvex
