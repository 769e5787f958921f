#pragma once

// UTF-8, the text of our logs and INI, to and from the UTF-16 of the Windows wide API.
#include <windows.h>

#include <string>

namespace tarvex {

inline std::wstring Largo(const std::string& texto) {
  if (texto.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring largo(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), largo.data(), n);
  return largo;
}

inline std::string Estreito(const std::wstring& largo) {
  if (largo.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string estreito(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()), estreito.data(),
                        n, nullptr, nullptr);
  return estreito;
}

}  // namespace tarvex
