/*
 * Answers both questions with Linux calls: statx for a file's birth time, and stat for other
 * users' read permission on the file plus search permission on its folder.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "base/arquivos_sistema.h"

namespace tarvex {

std::optional<std::chrono::system_clock::time_point> CriacaoDoArquivo(
    const std::filesystem::path& arquivo) {
  struct statx st {};
  if (::statx(AT_FDCWD, arquivo.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0)
    return std::nullopt;
  // The mask reports whether a birth time came back; sub-second parts are dropped.
  const statx_timestamp& t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
  return std::chrono::system_clock::time_point(std::chrono::seconds(t.tv_sec));
}

bool LegivelPorTodos(const std::string& caminho) {
  struct stat arquivo {
  }, pasta{};
  const std::string dono = std::filesystem::path(caminho).parent_path().string();
  return ::stat(caminho.c_str(), &arquivo) == 0 && (arquivo.st_mode & S_IROTH) != 0 &&
         ::stat(dono.empty() ? "." : dono.c_str(), &pasta) == 0 && (pasta.st_mode & S_IXOTH) != 0;
}

}  // namespace tarvex
