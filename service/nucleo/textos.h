#pragma once

#include <cstdint>
#include <string>

#include "service/nucleo/respostas.h"

namespace tarvex {

// The texts every room says the same way: the program's version and what a weight code means.
std::string VersaoExecutavel();
// `nomeServico` names the service in the text of a code the scale component does not know.
std::string TextoStatusPeso(int codigo, const std::string& nomeServico);
TAPIError CriarErroAPI(std::int32_t codigo, const std::string& nomeServico);

}  // namespace tarvex
