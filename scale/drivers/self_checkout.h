#pragma once

#include <string>
#include <string_view>

#include "scale/tvx_bal_class.h"

namespace tarvex {

// The kinds of frame that a self-checkout Toledo scale sends.
enum class TipoQuadroToledo { Eth, A, B, P03, C };

// The base of the self-checkout Toledo scales: it knows their frame kinds and the status tokens
// that they put in the weight field, and sends their operator commands.
class TTvxBALSelfCheckout : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  // One byte each, sent as it is on the open device: no purge before, no answer read. The
  // scale toggles tare and display, so switching on and off send the same byte.
  void AtivarTara();
  void DesativarTara();
  void ZerarDispositivo();
  void LigarDisplay();
  void DesligarDisplay();

 protected:
  // The kind of `resposta`, `s` being the position of its last STX (0 when it has none). The
  // tests run in a fixed order and the first that holds decides; C takes whatever is left.
  static TipoQuadroToledo ReconhecerQuadro(std::string_view resposta, int s);
  // The weight field with its status tokens turned into the letters of the status-letter
  // fallback ("+III,III" unstable, "-III,III" negative, "+SSS,SSS" overload) and every sign
  // removed: a signed weight reads as its magnitude.
  static std::string NormalizarStatus(std::string_view texto);

 private:
  void EnviarComando(char byte, std::string_view textoLog);
};

}  // namespace tarvex
