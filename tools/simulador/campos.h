#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scale/tvx_bal.h"

// Small builders of the fields that frames carry, shared by the frame files.
namespace tarvex::simulacao {

inline const std::string kStx(1, STX), kEtx(1, ETX), kCr(1, CR);

template <class... Valores>
std::string Formatar(const char* formato, Valores... valores) {
  char texto[64];
  std::snprintf(texto, sizeof texto, formato, valores...);
  return texto;
}

// The weight as a whole number of 1/`divisor` kilograms, zero-filled to `largura`.
inline std::string Inteiro(double peso, double divisor, int largura) {
  return Formatar("%0*lld", largura, std::llround(peso * divisor));
}

// The weight with as many decimals (3 at most) as fit in `largura` characters.
inline std::string Decimal(double peso, int largura) {
  for (int decimais = 3; decimais > 0; --decimais) {
    std::string texto = Formatar("%0*.*f", largura, decimais, peso);
    if (static_cast<int>(texto.size()) <= largura) return texto;
  }
  return Formatar("%0*.0f", largura, peso);
}

// The weight a scale shows below zero: the simulated weight negated, 1 kg when it is 0 (a zero
// with a sign is no negative weight).
inline double AbaixoDeZero(double peso) {
  return peso > 0 ? -peso : -1;
}

inline double ValorDe(const std::string& campo) {
  return std::strtod(campo.c_str(), nullptr);
}

}  // namespace tarvex::simulacao
