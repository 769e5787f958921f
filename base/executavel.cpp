/*
 * Finds the running program's path from the /proc/self/exe link, else argv0 made absolute, else
 * empty.
 */
#include "base/executavel.h"

#include <system_error>

namespace tarvex {

std::filesystem::path CaminhoExecutavel(const char* argv0) {
  std::error_code erro;
  auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (!erro) return caminho;
  if (!argv0) return {};
  return std::filesystem::absolute(argv0, erro);
}

}  // namespace tarvex
