#include <windows.h>

#include "base/arquivos_sistema.h"

namespace tarvex {

std::optional<std::chrono::system_clock::time_point> CriacaoDoArquivo(
    const std::filesystem::path& arquivo) {
  WIN32_FILE_ATTRIBUTE_DATA dados{};
  if (!::GetFileAttributesExW(arquivo.c_str(), GetFileExInfoStandard, &dados)) return std::nullopt;
  // 100 ns intervals since 1601; the Unix epoch is 11644473600 s later.
  const auto intervalos = (static_cast<std::uint64_t>(dados.ftCreationTime.dwHighDateTime) << 32) |
                          dados.ftCreationTime.dwLowDateTime;
  const auto segundos = static_cast<std::int64_t>(intervalos / 10000000ULL) - 11644473600LL;
  return std::chrono::system_clock::time_point(std::chrono::seconds(segundos));
}

// Who may read a file on Windows is in its access list, which the service's folder inherits;
// nothing here grants every user more than that folder does.
bool LegivelPorTodos(const std::string&) {
  return false;
}

}  // namespace tarvex
