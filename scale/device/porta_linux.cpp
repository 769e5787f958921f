/*
 * Maps a port text to the Linux device file it opens.
 */
#include "base/conversoes.h"
#include "scale/device/porta.h"

namespace tarvex {

std::string CaminhoDoDispositivo(std::string_view porta) {
  if (porta.starts_with("/dev/")) return std::string(porta);
  if (int n = NumeroDaPorta(porta, "COM"); n > 0) return "/dev/ttyS" + std::to_string(n - 1);
  if (int n = NumeroDaPorta(porta, "LPT"); n > 0) return "/dev/lp" + std::to_string(n - 1);
  // A bare "USB:" with no name gives an empty result.
  if (Maiusculas(porta.substr(0, 4)) == "USB:" && porta.size() > 4)
    return "/dev/usb/" + std::string(porta.substr(4));
  return {};
}

}  // namespace tarvex
