/*
 * Installed on an edit, this filter swallows a KeyPress when any character of its text fails
 * Admite. All other events pass through, and so do keys pressed with Ctrl, Alt or Meta. Admite
 * always lets digits and control characters through; the regional decimal separator passes only
 * for Decimal.
 */
#include "configtool/filtro_teclas.h"

#include <QKeyEvent>

#include "base/regional.h"

namespace tarvex {

FiltroTeclas::FiltroTeclas(Tipo tipo, QObject* pai) : QObject(pai), tipo_(tipo) {}

bool FiltroTeclas::Admite(Tipo tipo, char32_t caractere, char separadorDecimal) {
  // Backspace, Tab, Enter and DEL yield characters below space or 0x7f, so they are let through.
  if (caractere < U' ' || caractere == U'\x7f') return true;
  if (caractere >= U'0' && caractere <= U'9') return true;
  return tipo == Tipo::Decimal && caractere == static_cast<char32_t>(separadorDecimal);
}

bool FiltroTeclas::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return QObject::eventFilter(alvo, evento);
  const auto* tecla = static_cast<QKeyEvent*>(evento);
  constexpr auto kAtalhos = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // Text pasted with Ctrl+V reaches the edit without going through Admite.
  if (tecla->modifiers() & kAtalhos) return false;
  for (char32_t c : tecla->text().toUcs4())
    if (!Admite(tipo_, c, RegionalAtual().separadorDecimal)) return true;
  return false;
}

}  // namespace tarvex
