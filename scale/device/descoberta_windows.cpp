#include <windows.h>

#include <algorithm>

#include "scale/device/descoberta.h"
#include "scale/device/porta.h"

namespace tarvex {

// The ports the system names under HARDWARE\DEVICEMAP\SERIALCOMM, with a number below
// `ultimaPorta`, in number order.
std::vector<std::string> PortasSeriaisDoSistema(int ultimaPorta) {
  std::vector<std::pair<int, std::string>> achadas;
  HKEY chave = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                      &chave) != ERROR_SUCCESS)
    return {};
  for (DWORD i = 0;; ++i) {
    wchar_t nome[256];
    DWORD tamanhoNome = 256;
    wchar_t valor[64] = {};
    DWORD tamanhoValor = sizeof valor - sizeof(wchar_t);
    DWORD tipo = 0;
    const LONG r = ::RegEnumValueW(chave, i, nome, &tamanhoNome, nullptr, &tipo,
                                   reinterpret_cast<BYTE*>(valor), &tamanhoValor);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || tipo != REG_SZ) continue;
    std::string porta;
    for (const wchar_t* c = valor; *c && *c < 128; ++c) porta += static_cast<char>(*c);
    const int numero = NumeroDaPorta(porta, "COM");
    if (numero > 0 && numero < ultimaPorta) achadas.emplace_back(numero, porta);
  }
  ::RegCloseKey(chave);
  std::sort(achadas.begin(), achadas.end());
  std::vector<std::string> portas;
  for (auto& [numero, porta] : achadas) portas.push_back(std::move(porta));
  return portas;
}

// USB printers have no port text of their own on Windows.
std::vector<std::string> PortasUSBDoSistema() {
  return {};
}

}  // namespace tarvex
