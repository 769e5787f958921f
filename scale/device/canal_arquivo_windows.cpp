/*
 * Opens a file named by a port as a write-only sink for the Win32 build. AbrirCanalArquivo creates
 * or opens the file for appending and wraps its handle in CanalArquivo. CanalArquivo writes each
 * send in one call and, having nothing to answer, returns empty or zero from every read and query.
 */
#include <windows.h>

#include "scale/device/canais.h"

namespace tarvex {
namespace {

// A file takes what is sent and never answers: a read finds nothing at once.
class CanalArquivo : public CanalDispositivo {
 public:
  CanalArquivo(HANDLE arquivo, std::string porta) : arquivo_(arquivo), porta_(std::move(porta)) {}
  ~CanalArquivo() override { ::CloseHandle(arquivo_); }
  CanalArquivo(const CanalArquivo&) = delete;
  CanalArquivo& operator=(const CanalArquivo&) = delete;

  void Enviar(std::string_view bytes) override {
    DWORD escritos = 0;
    // A single WriteFile call must take the whole buffer. A short count is treated as a failure,
    // because nothing retries the remainder.
    if (!::WriteFile(arquivo_, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos,
                     nullptr) ||
        escritos != bytes.size())
      throw ErroDispositivo("Erro ao enviar dados para a porta: " + porta_);
  }
  std::string Receber(std::chrono::milliseconds) override { return {}; }
  bool Responde() const override { return false; }
  int BytesDisponiveis() override { return 0; }
  void Descartar() override {}

 private:
  HANDLE arquivo_;
  std::string porta_;
};

}  // namespace

std::unique_ptr<CanalDispositivo> AbrirCanalArquivo(const std::string& porta) {
  // OPEN_ALWAYS creates the file when it is absent. FILE_SHARE_READ lets other programs read the
  // file while this handle is open, but not write to it.
  HANDLE arquivo = ::CreateFileA(CaminhoDoArquivo(porta).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (arquivo == INVALID_HANDLE_VALUE)
    throw ErroDispositivo("Erro ao abrir a porta " + porta + ": erro " +
                          std::to_string(::GetLastError()) + " do sistema");
  return std::make_unique<CanalArquivo>(arquivo, porta);
}

}  // namespace tarvex
