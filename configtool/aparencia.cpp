#include "configtool/aparencia.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace tarvex {

void AplicarAparencia(QApplication& aplicacao) {
  aplicacao.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Pixels, not points: the window has a fixed size in pixels on every screen.
  QFont fonte(QStringLiteral("DejaVu Sans"));
  fonte.setPixelSize(11);
  aplicacao.setFont(fonte);
}

}  // namespace tarvex
