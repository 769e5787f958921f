#include <windows.h>

#include "base/regional.h"

namespace tarvex {
namespace {

// The first character of the user's setting, when it is a single ASCII one.
char Separador(LCTYPE item, char seNenhum) {
  wchar_t texto[8] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, texto, 8) < 2) return seNenhum;
  return texto[0] > 0 && texto[0] < 128 && texto[0] != L' ' ? static_cast<char>(texto[0])
                                                            : seNenhum;
}

}  // namespace

// The user's regional settings; the C library's own locale stays "C".
Regional LerRegionalDoSistema() {
  Regional r;
  r.separadorDecimal = Separador(LOCALE_SDECIMAL, '.');
  r.separadorMilhar = Separador(LOCALE_STHOUSAND, r.separadorDecimal == ',' ? '.' : ',');
  r.separadorData = Separador(LOCALE_SDATE, '/');
  r.separadorHora = Separador(LOCALE_STIME, ':');
  return r;
}

}  // namespace tarvex
