/*
 * Shared helpers for the tests: temporary folders, a named pipe that stalls writers until it is
 * read, whole-file reads and writes, line splitting, polling waits, and child processes. Processo
 * starts its child through Lancar, with /dev/null as input and one temporary file on both output
 * and error, and reaps it through AguardarFilho. The exit code kept in codigo_ tells the
 * destructor whether the child still has to be killed and waited for. Every wait polls in 10 ms
 * steps against a steady clock deadline.
 */
#include "tests/comum/apoio.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvex::teste {

PastaTemporaria::PastaTemporaria() {
  // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so `modelo` then holds
  // the path of the folder it created.
  std::string modelo = (std::filesystem::temp_directory_path() / "tarvex-XXXXXX").string();
  if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code erro;
  // Owner permissions are added back to the folder first, so remove_all can enter it even after a
  // test narrowed its mode. Errors are only collected, so the destructor never throws.
  std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, erro);
  std::filesystem::remove_all(caminho_, erro);
}

ArquivoParado::ArquivoParado(std::filesystem::path caminho) : caminho_(std::move(caminho)) {
  // Opening this pipe for writing blocks until a reader opens it, and writes block once its buffer
  // is full: this is what makes the file look stuck.
  if (::mkfifo(caminho_.c_str(), 0600) != 0)
    throw std::runtime_error("mkfifo " + caminho_.string());
}

ArquivoParado::~ArquivoParado() {
  if (leitor_ >= 0) ::close(leitor_);
}

std::string ArquivoParado::Ler(std::chrono::milliseconds silencio) {
  // The pipe is opened on the first Ler and kept open between calls. Read-write, the open does not
  // block, and a writer count of at least one means reads never see end of file.
  if (leitor_ < 0) leitor_ = ::open(caminho_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  std::string texto;
  pollfd espera{leitor_, POLLIN, 0};
  char bloco[65536];
  // Each byte that arrives restarts the wait, so this returns only after a whole `silencio` with
  // nothing new, or when poll fails. A read of nothing just loops back to poll.
  while (::poll(&espera, 1, static_cast<int>(silencio.count())) > 0) {
    const ssize_t n = ::read(leitor_, bloco, sizeof(bloco));
    if (n > 0) texto.append(bloco, static_cast<std::size_t>(n));
  }
  return texto;
}

std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::stringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

void GravarArquivo(const std::filesystem::path& caminho, const std::string& texto) {
  std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
  arquivo << texto;
}

// Splits on LF and drops one trailing CR, so CRLF and LF text give the same lines. A trailing
// newline adds no empty last line.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream entrada(texto);
  for (std::string linha; std::getline(entrada, linha);) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas.push_back(linha);
  }
  return linhas;
}

// With 5 lines and quantidade 2, `inicio` is end() - 2 and the last two lines come back; with 5
// lines and quantidade 9, all five do.
std::vector<std::string> Ultimas(const std::vector<std::string>& linhas, std::size_t quantidade) {
  auto inicio =
      linhas.size() > quantidade ? linhas.end() - static_cast<long>(quantidade) : linhas.begin();
  return {inicio, linhas.end()};
}

std::vector<std::string> LinhasDaParada() {
  return {"Serviço Stop", "TMonitorBalancaThread - Pause", "TMonitorBalancaThread - Destroy"};
}

bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
  auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more check after the deadline counts a condition that became true during the last sleep; a
  // limit of 0 makes this the only check.
  return condicao();
}

std::optional<int> AguardarFilho(pid_t pid, std::chrono::milliseconds limite) {
  auto fim = std::chrono::steady_clock::now() + limite;
  // The do-while makes at least one non-blocking waitpid even with a zero limit. A child killed by
  // SIGKILL (signal 9) gives 137.
  do {
    int estado = 0;
    if (::waitpid(pid, &estado, WNOHANG) == pid)
      return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < fim);
  return std::nullopt;
}

pid_t Lancar(const std::vector<std::string>& argumentos,
             const std::vector<std::string>& ambienteExtra,
             const std::vector<std::pair<int, int>>& ligacoes) {
  std::vector<std::string> ambiente;
  // Each inherited variable whose "NAME=" prefix begins some entry of ambienteExtra is dropped,
  // and the extra entries are appended after, so "PATH=/x" takes PATH's place. A variable with no
  // '=' gives an empty prefix, which every entry begins with.
  for (char** v = environ; *v; ++v) {
    const std::string variavel = *v;
    const std::string nome = variavel.substr(0, variavel.find('=') + 1);
    bool trocada = false;
    for (const auto& extra : ambienteExtra) trocada |= extra.starts_with(nome);
    if (!trocada) ambiente.push_back(variavel);
  }
  ambiente.insert(ambiente.end(), ambienteExtra.begin(), ambienteExtra.end());
  // The lists point into the strings of `copia` and `ambiente`, which must outlive the posix_spawn
  // call. The arguments are copied because a const string gives no writable char*.
  auto ponteiros = [](std::vector<std::string>& textos) {
    std::vector<char*> lista;
    for (auto& t : textos) lista.push_back(t.data());
    lista.push_back(nullptr);
    return lista;
  };
  std::vector<std::string> copia = argumentos;
  std::vector<char*> args = ponteiros(copia), envp = ponteiros(ambiente);

  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The dup2 actions run in the child in order; binding one descriptor to both 1 and 2 makes
  // output and error share one file.
  for (const auto& [origem, destino] : ligacoes)
    posix_spawn_file_actions_adddup2(&acoes, origem, destino);
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  // The child starts with no signal blocked, even when the calling thread blocks some.
  posix_spawnattr_setsigmask(&atributos, &nenhum);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // args[0] is used as the path with no PATH search, and a failure comes back as the return value,
  // not through errno.
  const int erro = ::posix_spawn(&pid, args[0], &acoes, &atributos, args.data(), envp.data());
  posix_spawnattr_destroy(&atributos);
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0)
    throw std::runtime_error("não foi possível iniciar " + argumentos[0] + ": " +
                             std::strerror(erro));
  return pid;
}

std::string Programa(const std::string& nome) {
  // Joins the TARVEX_BIN_DIR macro and the name with a slash.
  return std::string(TARVEX_BIN_DIR) + "/" + nome;
}

Processo::Processo(const std::vector<std::string>& argumentos,
                   const std::vector<std::string>& ambienteExtra) {
  // The parent closes its copies of both descriptors once the child holds its own, on the throwing
  // path too.
  char modelo[] = "/tmp/tarvex-saida-XXXXXX";
  int fd = ::mkstemp(modelo);
  if (fd < 0) throw std::runtime_error("mkstemp falhou");
  saida_ = modelo;
  const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  try {
    pid_ = Lancar(argumentos, ambienteExtra, {{nulo, 0}, {fd, 1}, {fd, 2}});
  } catch (...) {
    ::close(nulo);
    ::close(fd);
    throw;
  }
  ::close(nulo);
  ::close(fd);
}

Processo::~Processo() {
  // codigo_ is set only once AguardarFim has reaped the child; otherwise the child is killed and
  // waited for, so no process outlives the test.
  if (!codigo_) {
    ::kill(pid_, SIGKILL);
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
  }
  std::error_code erro;
  std::filesystem::remove(saida_, erro);
}

void Processo::Sinalizar(int sinal) const {
  ::kill(pid_, sinal);
}

std::optional<int> Processo::AguardarFim(std::chrono::milliseconds limite) {
  // The code is kept after the first reap, since a second waitpid on a reaped pid could not return
  // it again.
  if (!codigo_) codigo_ = AguardarFilho(pid_, limite);
  return codigo_;
}

std::string Processo::Saida() const {
  return LerArquivo(saida_);
}

// Cuts from ",\"estavel\":" through the closing quote of the lidoEm value; 10 is the length of
// "\"lidoEm\":\"". For {"peso":1,"estavel":true,"lidoEm":"x"} it keeps {"peso":1 and then },
// giving {"peso":1}. Text without both markers comes back unchanged.
std::string SemFatos(const std::string& corpo) {
  const auto inicio = corpo.find(",\"estavel\":");
  const auto fim = corpo.find("\"lidoEm\":\"", inicio);
  if (inicio == std::string::npos || fim == std::string::npos) return corpo;
  const auto fecha = corpo.find('"', fim + 10);
  if (fecha == std::string::npos) return corpo;
  return corpo.substr(0, inicio) + corpo.substr(fecha + 1);
}

}  // namespace tarvex::teste
