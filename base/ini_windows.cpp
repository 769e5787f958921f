/*
 * Windows side of the INI file. It sets CRLF as the default line end and writes errors with the
 * system error number. Its save refuses a read-only target before it creates anything.
 */
#include <windows.h>

#include <atomic>
#include <fstream>

#include "base/ini.h"

namespace tarvex {

const char* const ArquivoIni::kQuebraPadrao = "\r\n";

namespace {

std::string Erro(const std::string& texto, const std::filesystem::path& caminho, DWORD erro) {
  return texto + " '" + caminho.string() + "': erro " + std::to_string(erro) + " do sistema";
}

}  // namespace

// The new text goes to a file beside the old one, reaches the disk, and then takes the old
// one's place in one step, so a crash never leaves half a file.
void ArquivoIni::Salvar() {
  // The process id plus this process-wide counter keeps two saves, in this process or another,
  // from sharing a temporary name.
  static std::atomic<unsigned> sequencia{0};
  const DWORD atributos = ::GetFileAttributesW(caminho_.c_str());
  const bool existia = atributos != INVALID_FILE_ATTRIBUTES;
  if (existia && (atributos & FILE_ATTRIBUTE_READONLY))
    throw ErroIni("O arquivo '" + caminho_.string() + "' é somente leitura.");
  std::filesystem::path temporario = caminho_;
  temporario +=
      ".tmp" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(sequencia++);
  // Share mode 0 keeps others out of the temporary file while it is written, and CREATE_ALWAYS
  // truncates a leftover of the same name.
  HANDLE arquivo = ::CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (arquivo == INVALID_HANDLE_VALUE)
    throw ErroIni(Erro("Não foi possível gravar", caminho_, ::GetLastError()));
  const std::string texto = Texto();
  DWORD escritos = 0;
  // The text goes out in one WriteFile call; a short write or a failed flush counts as failure
  // too.
  const bool gravou =
      ::WriteFile(arquivo, texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr) &&
      escritos == texto.size() && ::FlushFileBuffers(arquivo);
  // Taken before CloseHandle, so the close cannot replace the error of the write.
  const DWORD erroEscrita = ::GetLastError();
  ::CloseHandle(arquivo);
  if (!gravou) {
    ::DeleteFileW(temporario.c_str());
    throw ErroIni(Erro("Não foi possível gravar", caminho_, erroEscrita));
  }
  // With MOVEFILE_WRITE_THROUGH the call returns only once the move has reached the disk.
  if (!::MoveFileExW(temporario.c_str(), caminho_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD erro = ::GetLastError();
    ::DeleteFileW(temporario.c_str());
    throw ErroIni(Erro("Não foi possível gravar", caminho_, erro));
  }
  existe_ = true;
}

}  // namespace tarvex
