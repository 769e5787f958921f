#include "scale/device/porta.h"

namespace tarvex {

// The system knows COM1 to COM9 by their names alone; from COM10 on only the device namespace
// reaches them.
std::string CaminhoDoDispositivo(std::string_view porta) {
  if (int n = NumeroDaPorta(porta, "COM"); n > 0)
    return (n >= 10 ? "\\\\.\\COM" : "COM") + std::to_string(n);
  if (int n = NumeroDaPorta(porta, "LPT"); n > 0) return "LPT" + std::to_string(n);
  return {};
}

}  // namespace tarvex
