/*
 * Completeness tests for scale answers, built on find over the bytes received. The
 * single-terminator checks look for CR, LF or ETX anywhere, and AteFimDeLinha accepts either line
 * end. The STX-framed checks go through TerminadorDepoisDe, and FinsDeLinha counts line ends for
 * answers that take several lines.
 */
#include "scale/completude.h"

#include "scale/conversoes_balanca.h"

namespace tarvex::completude {

bool AteCR(std::string_view recebidos) {
  return recebidos.find(CR) != std::string_view::npos;
}

bool AteLF(std::string_view recebidos) {
  return recebidos.find(LF) != std::string_view::npos;
}

bool AteETX(std::string_view recebidos) {
  return recebidos.find(ETX) != std::string_view::npos;
}

bool AteFimDeLinha(std::string_view recebidos) {
  return AteCR(recebidos) || AteLF(recebidos);
}

bool TerminadorDepoisDe(std::string_view recebidos, char inicio, std::string_view terminadores) {
  const std::size_t i = recebidos.find(inicio);
  // The search starts after the first start byte, so a terminator before it does not count: in
  // "\r\x02AB\r" the STX is at 1 and the CR at 4, which gives true.
  return i != std::string_view::npos &&
         recebidos.find_first_of(terminadores, i + 1) != std::string_view::npos;
}

bool DeSTXAteCR(std::string_view recebidos) {
  return TerminadorDepoisDe(recebidos, STX, std::string_view(&CR, 1));
}

bool DeSTXAteETX(std::string_view recebidos) {
  return TerminadorDepoisDe(recebidos, STX, std::string_view(&ETX, 1));
}

int FinsDeLinha(std::string_view recebidos) {
  int fins = 0;
  for (std::size_t i = 0; i < recebidos.size(); ++i) {
    if (recebidos[i] == LF) {
      ++fins;
    } else if (recebidos[i] == CR && i + 1 < recebidos.size() && recebidos[i + 1] != LF) {
      ++fins;
    }
  }
  return fins;
}

}  // namespace tarvex::completude
