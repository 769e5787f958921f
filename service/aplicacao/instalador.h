#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// What the Windows installer asks of the program: a first config.ini from its properties, and
// the pages its Start-menu shortcuts open. `pasta` is the service's folder (PastaDoServico).

// The installer's properties PORTA, MODELO and PORTABALANCA; an empty value was not given.
struct ConfigInicial {
  std::optional<std::string> porta;
  std::optional<std::string> modelo;
  std::optional<std::string> portaBalanca;
};

// Takes "PORTA=...", "MODELO=..." or "PORTABALANCA=..." into `config`; false for any other text.
bool LerPropriedadeInstalador(std::string_view argumento, ConfigInicial& config);

// Creates config.ini (the new file's keys) with the given values, only when none exists: the
// settings of an existing one are the shop's and stay as they are. A value the service could not
// use is refused before anything is written. Returns the process exit code.
int CriarConfigInicial(const std::filesystem::path& pasta, const ConfigInicial& config);

// The address of `caminho` ("/console") on the service as config.ini sets it, or nothing when
// the service does not listen (Porta of 0 or less).
std::optional<std::string> EnderecoDaPagina(const std::filesystem::path& pasta,
                                            const std::string& caminho);

// Opens that address in the user's browser. Returns the process exit code.
int AbrirPagina(const std::filesystem::path& pasta, const std::string& caminho);

}  // namespace tarvex
