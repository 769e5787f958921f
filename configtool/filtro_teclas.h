#pragma once

#include <QObject>

namespace tarvex {

// The key filters of the numeric edits: a typed character that is not a digit (or, for a
// decimal field, the regional decimal separator) is discarded. Keys that type nothing (arrows,
// Delete, Tab, Backspace, Enter) and shortcuts such as Ctrl+V are left to the edit.
class FiltroTeclas : public QObject {
  Q_OBJECT

 public:
  enum class Tipo { Digitos, Decimal };

  FiltroTeclas(Tipo tipo, QObject* pai);

  // Whether a typed character reaches the edit.
  static bool Admite(Tipo tipo, char32_t caractere, char separadorDecimal);

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  Tipo tipo_;
};

}  // namespace tarvex
