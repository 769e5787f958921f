#pragma once

#include "service/aplicacao/servico_tarvex.h"
#include "service/nucleo/contexto.h"

namespace tarvex::teste {

// The service whose parts these tests run: one per test process (ctest runs each test in a
// process of its own), made on first use. Its context is what the parts under test are handed.
inline ServicoTarvex& ServicoDoTeste() {
  static ServicoTarvex servico;
  return servico;
}

inline ContextoServico& ContextoDoTeste() {
  return ServicoDoTeste().Contexto();
}

}  // namespace tarvex::teste
