/*
 * Checks the text conversions against tables of inputs and expected results: parsing of integers
 * and reals, trimming of control codes, case changes that touch only ASCII letters whatever the
 * locale, and formatting of reals and moments. Formatting tests pass a Regional, which supplies
 * the decimal, thousands, date and time separators.
 */
#include "base/conversoes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace tarvex {
namespace {

// kPonto uses a dot for decimals and a comma for thousands; kVirgula swaps them and uses other
// date and time separators, so each output shows which member fed it.
const Regional kPonto{'.', ',', '/', ':'};
const Regional kVirgula{',', '.', '-', '.'};

TEST(LerInteiro, FormasAceitasERecusadas) {
  struct Caso {
    const char* texto;
    std::optional<std::int32_t> esperado;
  };
  // Decimal input must fit in int32, while hex after 0x, 0X or $ may use all 32 bits, so $FFFFFFFF
  // reads as -1. Leading spaces and a sign are allowed; trailing spaces, fractions, exponents and
  // a bare sign or prefix are refused.
  const Caso casos[] = {
      {"0", 0},
      {"50994", 50994},
      {"-5", -5},
      {"+7", 7},
      {"  12", 12},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(LerInteiro(c.texto), c.esperado) << "'" << c.texto << "'";
}

TEST(LerReal, SeguemOSeparadorDado) {
  struct Caso {
    const char* texto;
    char separador;
    std::optional<double> esperado;
  };
  // Only the given separator is accepted, so a comma is refused when a dot is asked and the
  // reverse. Grouping is refused, an exponent needs digits, and spaces around the number are
  // allowed.
  const Caso casos[] = {
      {"0.0029", '.', 0.0029},
      {"0,0029", ',', 0.0029},
      {" -1.5 ", '.', -1.5},
      {"1E-6", '.', 1e-6},
      {"2,5e3", ',', 2500},
      {"12", '.', 12},
      {".5", '.', 0.5},
      {"0,0029", '.', std::nullopt},
      {"0.0029", ',', std::nullopt},
      {"1,000.5", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
      {"", '.', std::nullopt},
      {"abc", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {"1 kg", '.', std::nullopt},
  };
  for (const auto& c : casos)
    EXPECT_EQ(LerReal(c.texto, c.separador), c.esperado) << "'" << c.texto << "'";
}

TEST(Aparar, RemoveCodigosDeZeroATrintaEDois) {
  // Only leading and trailing bytes of 0 to 32 go. The explicit length keeps the NULs in the
  // string, and 0x7F is above 32, so it stays.
  EXPECT_EQ(Aparar(std::string("\x02 1,25 \r\n\x03", 10)), "1,25");
  EXPECT_EQ(Aparar(std::string("\0\0", 2)), "");
  EXPECT_EQ(Aparar("a b"), "a b");
  EXPECT_EQ(Aparar("\x7F"), "\x7F");
}

// Only ASCII letters change, whatever the process's locale: the bytes of "ç" or "É" in UTF-8,
// and those of Latin-1, stay as they are.
TEST(Caixa, SoLetrasAsciiMudamEmQualquerLocale) {
  const char* const locales[] = {"C", "C.UTF-8"};
  for (const char* nome : locales) {
    SCOPED_TRACE(nome);
    // The current LC_CTYPE is saved and restored, so the switch does not leak into other tests; a
    // locale the system lacks is skipped.
    const char* anterior = std::setlocale(LC_CTYPE, nullptr);
    const std::string guardado = anterior ? anterior : "C";
    if (!std::setlocale(LC_CTYPE, nome)) continue;
    EXPECT_EQ(Maiusculas("tcp:Balança-1\xe7"), "TCP:BALANçA-1\xe7");
    EXPECT_EQ(Minusculas("COM3 Éz\xc7"), "com3 Éz\xc7");
    EXPECT_EQ(Maiusculas(""), "");
    struct Caso {
      const char* a;
      const char* b;
      bool iguais;
    };
    // The pairs "a[" with "A{" and "Z@" with "z`" differ by 32, the same gap as a case change, so
    // a comparison that flipped that bit without checking for a letter would call them equal.
    const Caso casos[] = {
        {"Balanca", "BALANCA", true}, {"porta", "Porta", true},   {"", "", true},
        {"Porta", "Portas", false},   {"ç", "Ç", false},          {"a[", "A{", false},
        {"Z@", "z`", false},          {"chave1", "CHAVE1", true},
    };
    for (const auto& caso : casos)
      EXPECT_EQ(IguaisSemCaixa(caso.a, caso.b), caso.iguais) << caso.a << " / " << caso.b;
    std::setlocale(LC_CTYPE, guardado.c_str());
  }
}

TEST(FormatarGeral, FormaMaisCurtaComQuinzeDigitos) {
  struct Caso {
    double valor;
    int menorExpoenteFixo;
    const char* esperado;
  };
  // Up to fifteen significant digits, and E notation below the given smallest fixed exponent. So
  // 0.00001 stays fixed at -5 but becomes 1E-5 at -4, and 1e15, which needs sixteen digits, also
  // takes E notation.
  const Caso casos[] = {
      {0, -5, "0"},
      {12.5, -5, "12.5"},
      {3.025, -5, "3.025"},
      {-9, -5, "-9"},
      {0.1, -5, "0.1"},
      {1.0 / 3, -5, "0.333333333333333"},
      {0.00001, -5, "0.00001"},
      {0.000001, -5, "1E-6"},
      {0.0000015, -5, "1.5E-6"},
      {0.0001, -4, "0.0001"},
      {0.00001, -4, "1E-5"},
      {123456789012345.0, -5, "123456789012345"},
      {1e15, -5, "1E15"},
      {0.0029999, -5, "0.0029999"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FormatarGeral(c.valor, '.', c.menorExpoenteFixo), c.esperado) << c.valor;
  EXPECT_EQ(FormatarGeral(1.25, ','), "1,25");
}

TEST(FormatarNumero, PadroesComMilharEDecimaisFixos) {
  EXPECT_EQ(FormatarNumero(0.0029, 4, kPonto), "0.0029");
  EXPECT_EQ(FormatarNumero(0.0029, 4, kVirgula), "0,0029");
  EXPECT_EQ(FormatarNumero(0.005, 3, kPonto), "0.005");
  // Groups of three take the thousands separator, and decimals are padded with zeros to the count
  // asked.
  EXPECT_EQ(FormatarNumero(1234567.5, 3, kPonto), "1,234,567.500");
  EXPECT_EQ(FormatarNumero(1234.5, 3, kVirgula), "1.234,500");
  EXPECT_EQ(FormatarNumero(-12.25, 3, kPonto), "-12.250");
  EXPECT_EQ(FormatarNumero(123, 3, kPonto), "123.000");
  // Ungrouped, what an edit field shows reads back unchanged.
  EXPECT_EQ(FormatarNumero(1234.5, 3, kVirgula, false), "1234,500");
  EXPECT_EQ(LerReal(FormatarNumero(1234.5, 3, kVirgula, false), ','), 1234.5);
}

TEST(FormatarDataHora, PadroesUsadosPeloServico) {
  MomentoLocal m{2025, 3, 5, 7, 8, 9, 45};
  EXPECT_EQ(FormatarDataHora("dd-mm-yy hh:nn:ss", m, kPonto), "05-03-25 07:08:09");
  EXPECT_EQ(FormatarDataHora("YYYYMMDD", m, kPonto), "20250305");
  EXPECT_EQ(FormatarDataHora("dd/mm hh:nn:ss:zzz", m, kPonto), "05/03 07:08:09:045");
  EXPECT_EQ(FormatarDataHora("hh:nn:ss:zzz", m, kPonto), "07:08:09:045");
  // With kVirgula, the pattern's slash and colons become that regional's date and time separators,
  // giving dashes and dots.
  EXPECT_EQ(FormatarDataHora("dd/mm/yy hh:nn:ss:zzz", m, kVirgula), "05-03-25 07.08.09.045");
}

}  // namespace
}  // namespace tarvex
