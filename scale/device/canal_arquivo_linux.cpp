#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scale/device/canais.h"

namespace tarvex {
namespace {

// A file takes what is sent and never answers: a read finds nothing at once.
class CanalArquivo : public CanalDescritor {
 public:
  using CanalDescritor::CanalDescritor;
  std::string Receber(std::chrono::milliseconds) override { return {}; }
  bool Responde() const override { return false; }
  int BytesDisponiveis() override { return 0; }

 protected:
  void DescartarFila() override {}
};

}  // namespace

std::unique_ptr<CanalDispositivo> AbrirCanalArquivo(const std::string& porta) {
  std::string caminho = CaminhoDoArquivo(porta);
  int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw ErroDispositivo("Erro ao abrir a porta " + porta + ": " + std::strerror(errno));
  return std::make_unique<CanalArquivo>(fd, porta);
}

}  // namespace tarvex
