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

// The Toledo indicators' continuous output: STX, status A, B, C, the weight and the tare in six
// digits each, CR and, when `checksum`, the byte that makes the 7-bit sum 0 modulo 128.
//   A: 0x20 | increment (1: 0x08, 2: 0x10, 5: 0x18) | decimal point (0 hundreds, 1 tens,
//      2 units, 3 to 7 one to five decimals)
//   B: 0x20 | net 0x01 | negative 0x02 | out of range 0x04 | motion 0x08 | kg 0x10 (clear: lb)
inline constexpr char kContinuoNet = 0x01, kContinuoNegativo = 0x02, kContinuoForaDaFaixa = 0x04,
                      kContinuoMovimento = 0x08, kContinuoKg = 0x10;
constexpr char StatusAContinuo(int ponto, int incremento = 1) {
  const int bits = incremento == 5 ? 0x18 : incremento == 2 ? 0x10 : 0x08;
  return static_cast<char>(0x20 | bits | ponto);
}
constexpr char StatusBContinuo(char bits) {
  return static_cast<char>(0x20 | bits);
}
inline std::string QuadroContinuoToledo(char a, char b, const std::string& peso,
                                        const std::string& tara = "000000", bool checksum = false,
                                        char c = ' ') {
  std::string quadro = std::string{STX, a, b, c} + peso + tara + CR;
  if (checksum) {
    unsigned soma = 0;
    for (char byte : quadro) soma += static_cast<unsigned char>(byte) & 0x7F;
    quadro += static_cast<char>((128 - soma % 128) % 128);
  }
  return quadro;
}
// The frame as a 7E1 line gives it to a port read as 8 bits: each byte's even parity in bit 7.
inline std::string ComParidadePar(std::string quadro) {
  for (char& byte : quadro) {
    unsigned bits = static_cast<unsigned char>(byte) & 0x7F, uns = 0;
    for (unsigned b = bits; b; b >>= 1) uns += b & 1;
    byte = static_cast<char>(bits | ((uns % 2) << 7));
  }
  return quadro;
}

inline double ValorDe(const std::string& campo) {
  return std::strtod(campo.c_str(), nullptr);
}

}  // namespace tarvex::simulacao
