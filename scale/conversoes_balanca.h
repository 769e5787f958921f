#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/conversoes.h"
#include "scale/codigos_peso.h"

// The byte-string rules and conversions that every driver shares.
namespace tarvex {

// Control characters of the scale protocols.
inline constexpr char SOH = '\x01', STX = '\x02', ETX = '\x03', EOT = '\x04', ENQ = '\x05',
                      ACK = '\x06', LF = '\x0A', CR = '\x0D', NAK = '\x15';

// The decimal separator is always an input, so an
// interpretation is a pure function of the answer, the driver's state and the separator.

// The `quantidade` characters from the 1-based `posicao`: a start below 1 counts as 1, a count
// below 1 or a start past the end gives "", a count past the end stops at the end.
std::string Copiar(std::string_view texto, int posicao, int quantidade);
// The 1-based position of `parte` in `texto` from `inicio` on; 0 when it is not there.
int Posicao(std::string_view parte, std::string_view texto, int inicio = 1);
// The 1-based position of the last `parte` in `texto`; 0 when it is not there.
int UltimaPosicao(std::string_view parte, std::string_view texto);
// Posicao, or one past the end of `texto` when `parte` is not there: a field that runs up to a
// terminator runs to the end without one.
int PosicaoOuFim(std::string_view parte, std::string_view texto, int inicio = 1);
// Every "." and "," becomes the decimal separator.
std::string NormalizarDecimal(std::string_view texto, char separadorDecimal);
// Sign, digits, at most one separator, exponent, blanks around; anything else fails.
std::optional<double> ConverterDecimal(std::string_view texto, char separadorDecimal);
// A 32-bit integer: leading blanks, an optional sign, decimal digits only.
std::optional<std::int32_t> ConverterInteiro(std::string_view texto);
// With the separator in the text a decimal conversion, else an integer divided by `divisor`.
std::optional<double> ConverterEscalado(std::string_view texto, double divisor,
                                        char separadorDecimal);

// A weight read from a field that may carry a sign. A negative weight is the negative-weight code:
// as a number it would be taken for another code (-1 unstable, -9 no reading, which closes the
// scale) or fail as a reading. A signed zero reads as 0.
constexpr double PesoDeCampoComSinal(double peso) {
  return peso < 0 ? kPesoNegativo : peso + 0.0;
}

// A price per kilogram in hundredths, from ten-thousandths (currency), rounded half away from
// zero: 12.345 gives 1235.
constexpr std::int64_t CentesimosDoPreco(std::int64_t dezMilesimos) {
  const std::int64_t inteiros = dezMilesimos / 100, resto = dezMilesimos % 100;
  return resto >= 50 ? inteiros + 1 : resto <= -50 ? inteiros - 1 : inteiros;
}
// The largest price in hundredths that a six-digit price frame carries as it is.
inline constexpr std::int64_t kMaiorPrecoEmCentesimos = 999999;

struct LetraDeStatus {
  char letra;
  double peso;
};
// I unstable, N negative, S overload: the letters most protocols share.
inline constexpr std::initializer_list<LetraDeStatus> kLetrasINS = {
    {'I', kPesoInstavel}, {'N', kPesoNegativo}, {'S', kSobrecarga}};
// The status-letter fallback: the first character of the trimmed text (a blank when empty)
// looked up in `letras`; `padrao` when it is not there.
double PesoDaLetra(std::string_view texto, std::initializer_list<LetraDeStatus> letras,
                   double padrao);

// The answer bytes made readable: each byte is one character, printed as itself or, for the
// quotes, the grave accent, control bytes and bytes above 126, as "#" and its code; every
// character is followed by one blank.
std::string FormatarResposta(std::string_view resposta);

}  // namespace tarvex
