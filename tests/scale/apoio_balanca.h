#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/regional.h"
#include "scale/esperas.h"
#include "scale/tvx_bal.h"
#include "tests/roteiro/roteiro.h"

namespace tarvex::teste {

// Puts the regional separators in force for one test and restores the earlier ones after it.
class RegionalDeTeste {
 public:
  explicit RegionalDeTeste(char separadorDecimal) : anterior_(RegionalAtual()) {
    Regional regional = anterior_;
    regional.separadorDecimal = separadorDecimal;
    regional.separadorMilhar = separadorDecimal == ',' ? '.' : ',';
    DefinirRegional(regional);
  }
  ~RegionalDeTeste() { DefinirRegional(anterior_); }
  RegionalDeTeste(const RegionalDeTeste&) = delete;
  RegionalDeTeste& operator=(const RegionalDeTeste&) = delete;

 private:
  Regional anterior_;
};

// The product's own pauses for one test, where a real scale's answer needs the whole protocol wait
// to arrive (a model read the default way whose frames the simulator sends in pieces).
class EsperasDoProduto {
 public:
  EsperasDoProduto() : anterior_(DivisorDasEsperas()) { DefinirDivisorDasEsperas(1); }
  ~EsperasDoProduto() { DefinirDivisorDasEsperas(anterior_); }
  EsperasDoProduto(const EsperasDoProduto&) = delete;
  EsperasDoProduto& operator=(const EsperasDoProduto&) = delete;

 private:
  int anterior_;
};

// A component of one model on a scripted scale: the test writes the script, reads through the
// component as the service does, and finds every log line the driver wrote in `linhas`.
struct BalancaRoteirizada {
  explicit BalancaRoteirizada(TTvxBALModelo modelo) {
    bal.Modelo(modelo);
    bal.Porta("ROTEIRO");
    Roteirizar(bal.Device(), roteiro);
    bal.OnGravarLog([this](const std::string& linha, bool&) { linhas.push_back(linha); });
  }
  std::shared_ptr<Roteiro> roteiro = std::make_shared<Roteiro>();
  TTvxBAL bal;
  std::vector<std::string> linhas;
};

}  // namespace tarvex::teste
