/*
 * Windows answers for the executable: the path comes from GetModuleFileNameW and ignores argv0,
 * and the version is the fixed file version read from that same file's version resource.
 */
#include <windows.h>

#include <cstdio>
#include <vector>

#include "base/executavel.h"

namespace tarvex {

std::filesystem::path CaminhoExecutavel(const char*) {
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut short, so the buffer doubles and
    // the call repeats: a 300-character path in 260 slots returns 260 and is retried with 520.
    if (n < caminho.size()) {
      caminho.resize(n);
      return caminho;
    }
    caminho.resize(caminho.size() * 2);
  }
}

// The fixed file version of the program's version resource.
std::string VersaoDoExecutavel() {
  const std::wstring caminho = CaminhoExecutavel(nullptr).wstring();
  DWORD ignorado = 0;
  const DWORD tamanho = ::GetFileVersionInfoSizeW(caminho.c_str(), &ignorado);
  if (tamanho == 0) return {};
  std::vector<char> dados(tamanho);
  if (!::GetFileVersionInfoW(caminho.c_str(), 0, tamanho, dados.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT tamanhoInfo = 0;
  if (!::VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&info), &tamanhoInfo) ||
      !info || tamanhoInfo < sizeof(VS_FIXEDFILEINFO))
    return {};
  char texto[64];
  std::snprintf(texto, sizeof texto, "%d.%d.%d.%d", static_cast<int>(HIWORD(info->dwFileVersionMS)),
                static_cast<int>(LOWORD(info->dwFileVersionMS)),
                static_cast<int>(HIWORD(info->dwFileVersionLS)),
                static_cast<int>(LOWORD(info->dwFileVersionLS)));
  return texto;
}

}  // namespace tarvex
