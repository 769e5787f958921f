#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/ini.h"

namespace tarvex {

const char* const ArquivoIni::kQuebraPadrao = "\n";

namespace {

std::string Erro(const std::string& texto, const std::filesystem::path& caminho, int erro) {
  return texto + " '" + caminho.string() + "': " + std::strerror(erro);
}

void EscreverTudo(int fd, const std::string& dados, const std::filesystem::path& caminho) {
  std::size_t escrito = 0;
  while (escrito < dados.size()) {
    ssize_t n = ::write(fd, dados.data() + escrito, dados.size() - escrito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ErroIni(Erro("Não foi possível gravar", caminho, errno));
    escrito += static_cast<std::size_t>(n);
  }
}

// The new file takes the place of the old one, so it takes its owner too: a save by root must
// not leave a file the service's own user can no longer replace. Only root may give a file
// away; another writer keeps at least the group (it may, being a member), which is what lets a
// service whose folder is shared through its group go on writing.
void ManterDono(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
}

// A new file holds secrets (tokens) and is its owner's alone, unless its folder is shared with a
// group for writing, as the packaged instances' folders are with their operators: that group could
// replace the file anyway, so it gets it to read and write, and the file takes the folder's group.
struct PermissaoNova {
  mode_t modo = 0600;
  gid_t grupo = static_cast<gid_t>(-1);
};

PermissaoNova PermissaoDeArquivoNovo(const std::filesystem::path& caminho) {
  PermissaoNova permissao;
  std::filesystem::path pasta = caminho.parent_path();
  if (pasta.empty()) pasta = ".";
  struct stat st {};
  if (::stat(pasta.c_str(), &st) == 0 && (st.st_mode & S_IWGRP) != 0) {
    permissao.modo = 0660;
    permissao.grupo = st.st_gid;
  }
  return permissao;
}

}  // namespace

void ArquivoIni::Salvar() {
  static std::atomic<unsigned> sequencia{0};
  const PermissaoNova nova = PermissaoDeArquivoNovo(caminho_);
  mode_t modo = nova.modo;
  struct stat st {};
  const bool existia = ::stat(caminho_.c_str(), &st) == 0;
  if (existia) {
    // Root may write anything; the owner's write bit is what says "read-only" here.
    if ((st.st_mode & S_IWUSR) == 0)
      throw ErroIni("O arquivo '" + caminho_.string() + "' é somente leitura.");
    modo = st.st_mode & 07777;
  }
  std::filesystem::path temporario = caminho_;
  temporario += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(sequencia++);
  int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, modo);
  if (fd < 0) throw ErroIni(Erro("Não foi possível gravar", caminho_, errno));
  try {
    if (existia)
      ManterDono(fd, st);
    else if (nova.grupo != static_cast<gid_t>(-1))
      (void)!::fchown(fd, static_cast<uid_t>(-1), nova.grupo);
    EscreverTudo(fd, Texto(), temporario);
    if (::fsync(fd) != 0) throw ErroIni(Erro("Não foi possível gravar", caminho_, errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temporario.c_str());
    throw;
  }
  ::fchmod(fd, modo);
  ::close(fd);
  if (::rename(temporario.c_str(), caminho_.c_str()) != 0) {
    int erro = errno;
    ::unlink(temporario.c_str());
    throw ErroIni(Erro("Não foi possível gravar", caminho_, erro));
  }
  existe_ = true;
}

}  // namespace tarvex
