#pragma once

#include <string_view>

// The weight codes: a reading of 0 or more is kilograms, a negative one is one of these. The
// whole system (drivers, scale service, API, webhook) reads them from here.
namespace tarvex {

inline constexpr double kPesoInstavel = -1;
inline constexpr double kPesoNegativo = -2;
inline constexpr double kSemLeitura = -9;
inline constexpr double kSobrecarga = -10;
// The status letters "C" and "E" of the self-checkout Toledo: passed on like the other codes.
inline constexpr double kPesoLetraC = -11;
inline constexpr double kPesoLetraE = -12;

// A weight, or a code that still means the scale answered: anything above the unstable code.
constexpr bool LeituraValida(double peso) {
  return peso > kPesoInstavel;
}

// The text of a code that the scale reported (unstable, negative, overload); empty for the
// others, whose text names the failure of the reading itself.
constexpr std::string_view TextoDoCodigoDePeso(int codigo) {
  switch (codigo) {
    case static_cast<int>(kSobrecarga):
      return "Sobrecarga de peso";
    case static_cast<int>(kPesoNegativo):
      return "Peso negativo";
    case static_cast<int>(kPesoInstavel):
      return "Peso instável";
    default:
      return {};
  }
}

}  // namespace tarvex
