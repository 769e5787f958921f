/*
 * Linux answers for the executable: its path from the /proc/self/exe link or an absolute argv0,
 * and its version from TARVEX_VERSAO, empty when the build defines none.
 */
#include <system_error>

#include "base/executavel.h"

#ifndef TARVEX_VERSAO
#define TARVEX_VERSAO ""
#endif

namespace tarvex {

std::filesystem::path CaminhoExecutavel(const char* argv0) {
  std::error_code erro;
  auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (!erro) return caminho;
  if (!argv0) return {};
  return std::filesystem::absolute(argv0, erro);
}

// Compiled in from the project's version.
std::string VersaoDoExecutavel() {
  return TARVEX_VERSAO;
}

}  // namespace tarvex
