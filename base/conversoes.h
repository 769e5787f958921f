#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/regional.h"

namespace tarvex {

// A 32-bit signed integer: optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal after "0x" (any case) or "$". Anything else, or a value out of range, fails.
std::optional<std::int32_t> LerInteiro(std::string_view texto);

// The value of one hexadecimal digit, in either case; -1 for any other character.
int ValorHexa(char c);

// A real with an optional sign, digits, at most one `separadorDecimal` and an optional
// exponent, blanks allowed around it. Thousands separators or anything else make it fail.
std::optional<double> LerReal(std::string_view texto, char separadorDecimal);

// Removes the characters with codes 0 to 32 from both ends.
std::string Aparar(std::string_view texto);

// The text with every ASCII letter in capitals (Maiusculas) or small (Minusculas), and whether
// two texts differ only so; other bytes stay as they are, whatever the locale, so a port name,
// a key or a protocol's status letter compares the same on every machine.
std::string Maiusculas(std::string_view texto);
std::string Minusculas(std::string_view texto);
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// The text with each control character (codes 0 to 31 and 127) written as an escape: \r, \n,
// \t, else \x and two hexadecimal digits (\x01). Every other byte stays as it is.
std::string EscaparControles(std::string_view texto);

// The general number format: the shortest form with up to 15 significant digits. The
// exponent form ("1E-6", "1,5E20") is used from 1E15 up and below 10^menorExpoenteFixo.
std::string FormatarGeral(double valor, char separadorDecimal, int menorExpoenteFixo = -5);

// The number patterns ",0.000" (decimais = 3) and ",0.0000" (decimais = 4): at least one
// integer digit, thousands grouped, a fixed count of decimals, the regional separators.
// Without grouping ("0.000") the text reads back through LerReal, as an edit field needs.
std::string FormatarNumero(double valor, int decimais, const Regional& regional,
                           bool agruparMilhares = true);

// A moment on the local clock, down to the millisecond.
struct MomentoLocal {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
};
MomentoLocal Agora();

// Formats a moment by a pattern of these parts: "dd" day, "mm" month, "yy" or "yyyy" year,
// "hh" hour (00-23), "nn" minutes, "ss" seconds, "zzz" milliseconds, in any case; "/" is the
// regional date separator and ":" the time separator; every other character stands as itself.
std::string FormatarDataHora(std::string_view padrao, const MomentoLocal& momento,
                             const Regional& regional);

}  // namespace tarvex
