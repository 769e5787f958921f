#pragma once

#include <cstdint>
#include <string>

#include "service/nucleo/respostas.h"

namespace tarvex {

// The texts every room says the same way: the program's version and what a weight code means.
std::string VersaoExecutavel();
std::string TextoStatusPeso(int codigo);
TAPIError CriarErroAPI(std::int32_t codigo);

}  // namespace tarvex
