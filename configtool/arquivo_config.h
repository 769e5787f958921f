#pragma once

#include <filesystem>

#include "service/config.h"

namespace tarvex {

// The three sections of config.ini as the tool reads and writes them.
struct ConfiguracaoArquivo {
  TConfigService service;
  TConfigBalanca balanca;
  TConfigWebHook webhook;
};

// Reads the file with the tool's rules; a missing file or key gives the defaults and the file
// is not created.
ConfiguracaoArquivo LerConfiguracaoFerramenta(const std::filesystem::path& arquivo);

// Writes every key of the three sections, creating the file when it is missing and keeping
// what else it holds. Raises ErroIni when the file cannot be written.
void GravarConfiguracaoFerramenta(const std::filesystem::path& arquivo,
                                  const ConfiguracaoArquivo& config);

}  // namespace tarvex
