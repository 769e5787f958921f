// Every row of every simulated model's frame table, for tests that run over all of them.
#pragma once

#include <ostream>
#include <vector>

#include "scale/modelos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::teste {

struct LinhaDaTabela {
  const simulacao::PerfilSimulado* perfil;
  const simulacao::CasoDeQuadro* caso;
};

inline std::ostream& operator<<(std::ostream& saida, const LinhaDaTabela& linha) {
  return saida << RegistroDoModelo(linha.perfil->modelo).nome << ": " << linha.caso->legenda;
}

inline std::vector<LinhaDaTabela> TodasAsLinhas() {
  std::vector<LinhaDaTabela> linhas;
  for (const auto& perfil : simulacao::PerfisSimulados())
    for (const auto& caso : perfil.quadros) linhas.push_back({&perfil, &caso});
  return linhas;
}

}  // namespace tarvex::teste
