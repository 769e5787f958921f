#pragma once

class QApplication;

namespace tarvex {

// The look of the tool: the Fusion style and DejaVu Sans at the pixel size for which every tab
// fits the fixed window. The tests take the same look, so they measure what a user sees.
void AplicarAparencia(QApplication& aplicacao);

}  // namespace tarvex
