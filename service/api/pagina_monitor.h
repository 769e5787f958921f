#pragma once

#include <string>

#include "base/regional.h"

namespace tarvex {

// The live weight page: plain HTML, CSS and JavaScript that subscribe to the stream of weights,
// with the separators of `regional` for the numbers it shows. Nothing comes from elsewhere.
std::string PaginaMonitor(const Regional& regional);

}  // namespace tarvex
