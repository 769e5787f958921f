/*
 * Installs the service as a systemd unit, removes it, and runs it in the foreground driven by
 * signals. Installing first only looks (systemd running, unit folder writable, paths the sandbox
 * can see), then creates the user and hands it the folder, writes the unit, reloads and enables
 * it, and starts it; a failed write or registration removes the unit again, and any failure
 * returns 1. System commands run through fork and execvp and are waited on. ExecutarServico blocks
 * the host's signals and takes them one at a time with sigtimedwait.
 */
#include "service/aplicacao/host.h"

#include <grp.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/conversoes.h"
#include "service/aplicacao/inicializar.h"
#include "service/http/servidor_http.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/notificacao_systemd.h"

namespace tarvex {
namespace {

const char* const kPastaUnidades = "/etc/systemd/system";

std::string CaminhoUnidade() {
  return std::string(kPastaUnidades) + "/" + kNomeUnidade + ".service";
}

// systemd's own test of whether it runs the machine (sd_booted).
bool SystemdEmExecucao() {
  return std::filesystem::is_directory("/run/systemd/system");
}

// Wraps the text in double quotes, escaping quotes and backslashes, for ExecStart and
// ReadWritePaths: /opt/a"b becomes "/opt/a\"b".
std::string Aspas(const std::string& texto) {
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

void Dizer(const OpcoesHost& opcoes, const std::string& texto, bool erro) {
  if (opcoes.silencioso) return;
  std::fprintf(erro ? stderr : stdout, "%s\n", texto.c_str());
}

// Runs a system command with its arguments; true when it exits 0.
bool Executar(const char* comando, const std::vector<std::string>& argumentos, bool silencioso) {
  // argv is the command, then the arguments, then a null terminator; the strings live in the
  // caller's vector for as long as the child needs them.
  std::vector<char*> args{const_cast<char*>(comando)};
  for (const auto& a : argumentos) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return false;
  // In the child: a silent run sends both outputs to /dev/null; _exit(127) is reached only when
  // execvp fails, and skips the parent's exit handlers and buffered output.
  if (pid == 0) {
    if (silencioso) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
    }
    ::execvp(comando, args.data());
    ::_exit(127);
  }
  int estado = 0;
  // waitpid is retried when a signal interrupts it; only a normal exit with status 0 counts, so a
  // child killed by a signal is a failure.
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

bool Systemctl(const std::vector<std::string>& argumentos, bool silencioso) {
  return Executar("systemctl", argumentos, silencioso);
}

// The service's user, created when missing, in the group that may open serial ports.
std::string GarantirUsuario(bool silencioso) {
  // useradd runs only when the user is missing: a system account with its own group, no home and a
  // login shell that refuses logins.
  if (!::getpwnam(kUsuarioServico) &&
      !Executar(
          "useradd",
          {"--system", "--user-group", "--home-dir", "/nonexistent", "--no-create-home", "--shell",
           "/usr/sbin/nologin", "--comment", "Tarvex, servico de balancas", kUsuarioServico},
          silencioso))
    return std::string("não foi possível criar o usuário ") + kUsuarioServico + " (useradd).";
  // The user joins dialout only when that group exists; a machine without dialout is no failure.
  if (::getgrnam("dialout") &&
      !Executar("usermod", {"--append", "--groups", "dialout", kUsuarioServico}, silencioso))
    return std::string("não foi possível pôr o usuário ") + kUsuarioServico +
           " no grupo dialout (usermod).";
  return {};
}

// The folder (config.ini, Logs) becomes the service group's to write, as a packaged instance's
// is; the owner and the other bits stay.
std::string EntregarPasta(const std::string& pasta) {
  // The group is the one useradd --user-group created with the user's name.
  const group* grupo = ::getgrnam(kUsuarioServico);
  if (!grupo) return std::string("o grupo ") + kUsuarioServico + " não existe.";
  std::error_code erro;
  // A failure to create the folder is not reported here; it shows up at the stat inside entregar.
  std::filesystem::create_directories(pasta, erro);
  // Keeps the owner, sets the service's group and adds bits to the current permissions; masking
  // with 07777 drops the file-type bits, e.g. 0755 plus S_IRWXG gives 0775.
  auto entregar = [&](const std::filesystem::path& caminho, mode_t acrescimo) {
    struct stat st {};
    return ::stat(caminho.c_str(), &st) == 0 &&
           ::chown(caminho.c_str(), st.st_uid, grupo->gr_gid) == 0 &&
           ::chmod(caminho.c_str(), (st.st_mode & 07777) | acrescimo) == 0;
  };
  if (!entregar(pasta, S_IRWXG)) return "não foi possível dar a pasta " + pasta + " ao grupo.";
  const auto logs = std::filesystem::path(pasta) / "Logs";
  for (const auto& [caminho, acrescimo] :
       {std::pair{std::filesystem::path(pasta) / "config.ini", mode_t{S_IRGRP | S_IWGRP}},
        std::pair{logs, mode_t{S_IRWXG}}}) {
    // config.ini gets group read and write, Logs group rwx; either one that does not exist yet is
    // skipped.
    if (std::filesystem::exists(caminho, erro) && !entregar(caminho, acrescimo))
      return "não foi possível dar " + caminho.string() + " ao grupo.";
  }
  // Each existing log file gets group read and write; failures on these files are not reported.
  if (std::filesystem::is_directory(logs, erro))
    for (const auto& e : std::filesystem::directory_iterator(logs, erro))
      entregar(e.path(), S_IRGRP | S_IWGRP);
  return {};
}

// Whether the service's user may run the program and write its folder, tried as that user.
bool UsuarioAlcanca(const std::string& executavel, const std::string& pasta) {
  const passwd* usuario = ::getpwnam(kUsuarioServico);
  if (!usuario) return false;
  const uid_t uid = usuario->pw_uid;
  const gid_t gid = usuario->pw_gid;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // initgroups and setgid come before setuid, since once the uid is dropped the groups can no
    // longer be changed; access then checks with the user's ids, including every folder above the
    // paths.
    const bool trocou =
        ::initgroups(kUsuarioServico, gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
    ::_exit(trocou && ::access(executavel.c_str(), X_OK) == 0 &&
                    ::access(pasta.c_str(), W_OK | X_OK) == 0
                ? 0
                : 1);
  }
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// Without --dir, the executable's folder; otherwise the given folder made absolute and normalized,
// e.g. "x/../data" run from /opt becomes /opt/data.
std::string PastaDoServico(const OpcoesHost& opcoes) {
  return opcoes.pasta.empty() ? std::filesystem::path(opcoes.executavel).parent_path().string()
                              : std::filesystem::absolute(opcoes.pasta).lexically_normal().string();
}

bool PodeEscreverUnidade() {
  // Write access to /etc/systemd/system stands in practice for running as root.
  return ::access(kPastaUnidades, W_OK) == 0;
}

sigset_t SinaisDoHost() {
  sigset_t sinais;
  sigemptyset(&sinais);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&sinais, s);
  return sinais;
}

// The packaged unit's sandbox, line for line: only the service's folder is writable, and only
// serial ports may be opened.
const char* const kIsolamento =
    "NoNewPrivileges=yes\n"
    "ProtectSystem=strict\n"
    "ProtectHome=yes\n"
    "PrivateTmp=yes\n"
    "DevicePolicy=closed\n"
    "DeviceAllow=char-ttyS rw\n"
    "DeviceAllow=char-ttyUSB rw\n"
    "DeviceAllow=char-ttyACM rw\n"
    "CapabilityBoundingSet=\n"
    "AmbientCapabilities=\n"
    "ProtectKernelTunables=yes\n"
    "ProtectKernelModules=yes\n"
    "ProtectKernelLogs=yes\n"
    "ProtectControlGroups=yes\n"
    "ProtectClock=yes\n"
    "ProtectHostname=yes\n"
    "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
    "RestrictNamespaces=yes\n"
    "RestrictRealtime=yes\n"
    "RestrictSUIDSGID=yes\n"
    "LockPersonality=yes\n"
    "MemoryDenyWriteExecute=yes\n"
    "SystemCallArchitectures=native\n";

}  // namespace

std::string TextoUnidadeSystemd(const std::string& executavel, const std::string& pasta) {
  std::string pastaServico =
      pasta.empty() ? std::filesystem::path(executavel).parent_path().string() : pasta;
  // ExecStart passes --dir so the service reads the folder that was prepared; ExecReload's SIGHUP
  // becomes a reload in ExecutarServico; UMask 0027 keeps new logs from other users; a failed
  // process is restarted after 5 s.
  return "[Unit]\n"
         "Description=" +
         std::string(kDescricaoProduto) +
         "\n"
         "After=network.target\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "ExecStart=" +
         Aspas(executavel) + " --dir " + Aspas(pastaServico) +
         "\n"
         "ExecReload=/bin/kill -HUP $MAINPID\n"
         "User=" +
         kUsuarioServico + "\nGroup=" + kUsuarioServico +
         "\n"
         "SupplementaryGroups=dialout\n"
         "UMask=0027\n"
         "ReadWritePaths=" +
         Aspas(pastaServico) +
         "\n"
         "Restart=on-failure\n"
         "RestartSec=5\n"
         "\n" +
         kIsolamento +
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string MotivoCaminhoImproprio(const std::string& caminho) {
  const std::filesystem::path normal = std::filesystem::path(caminho).lexically_normal();
  for (const char* oculta : {"/home", "/root", "/run/user", "/tmp", "/var/tmp"}) {
    // A path inside the hidden folder gives a relative path whose first part is not "..":
    // /home/u/x against /home gives "u/x" and is refused, /home itself gives "." and is refused,
    // /opt/x gives "../opt/x" and passes.
    const auto relativo = normal.lexically_relative(oculta);
    if (!relativo.empty() && *relativo.begin() != "..")
      return caminho + " fica em " + oculta + ", que o serviço isolado não enxerga";
  }
  // The root and its direct children are refused: /opt is, /opt/tarvex is not.
  if (normal == "/" || normal.parent_path() == "/")
    return caminho + " é uma pasta do sistema, não uma pasta só do serviço";
  return {};
}

namespace {

// What keeps the service from being installed here, as said to the user; empty when nothing
// does. Only looks: nothing on the machine changes.
std::string ImpedimentoDaInstalacao(const OpcoesHost& opcoes, const std::string& pasta) {
  if (!SystemdEmExecucao())
    return "Não foi possível instalar: o systemd não está em execução nesta máquina.";
  if (!PodeEscreverUnidade())
    return "Não foi possível instalar: sem permissão para escrever em " +
           std::string(kPastaUnidades) + " (execute como root).";
  // Both the executable and the folder must lie where the sandbox lets the service reach them.
  for (const std::string& usado : {opcoes.executavel, pasta}) {
    const std::string motivo = MotivoCaminhoImproprio(usado);
    if (!motivo.empty())
      return "Não foi possível instalar: " + motivo +
             ". Ponha o programa e a sua pasta em outro lugar, como /opt/tarvex.";
  }
  return {};
}

// The service's user, its folder handed to it, and that user able to reach both; the failure as
// said to the user, empty when all is in place.
std::string PrepararUsuarioEPasta(const OpcoesHost& opcoes, const std::string& pasta) {
  // Both steps run, in order, before either result is looked at; the first failure in that order
  // is the one reported.
  for (const std::string& falha : {GarantirUsuario(opcoes.silencioso), EntregarPasta(pasta)}) {
    if (!falha.empty()) return "Não foi possível instalar: " + falha;
  }
  if (!UsuarioAlcanca(opcoes.executavel, pasta))
    return std::string("Não foi possível instalar: o usuário ") + kUsuarioServico +
           " não consegue executar " + opcoes.executavel + " ou escrever em " + pasta +
           " (alguma pasta acima deles o impede).";
  return {};
}

bool GravarUnidade(const OpcoesHost& opcoes, const std::string& caminho, const std::string& pasta) {
  // An existing unit file is overwritten; a failed write removes the file so no partial unit stays
  // behind.
  std::ofstream unidade(caminho, std::ios::trunc);
  unidade << TextoUnidadeSystemd(opcoes.executavel, pasta);
  if (unidade.flush()) return true;
  Dizer(opcoes, "Não foi possível gravar " + caminho + ".", true);
  std::filesystem::remove(caminho);
  return false;
}

// systemd learns of the unit and enables it; on a failure the unit goes again.
bool RegistrarUnidade(const OpcoesHost& opcoes, const std::string& caminho,
                      const std::string& servico) {
  // enable is tried only after daemon-reload succeeds; on failure the unit file goes and a quiet
  // reload makes systemd forget it.
  if (Systemctl({"daemon-reload"}, opcoes.silencioso) &&
      Systemctl({"enable", servico}, opcoes.silencioso))
    return true;
  Dizer(opcoes, "Não foi possível registrar o serviço " + servico + " no systemd.", true);
  std::filesystem::remove(caminho);
  Systemctl({"daemon-reload"}, true);
  return false;
}

}  // namespace

int InstalarServico(const OpcoesHost& opcoes) {
  const std::string pasta = PastaDoServico(opcoes);
  std::string falha = ImpedimentoDaInstalacao(opcoes, pasta);
  if (falha.empty()) falha = PrepararUsuarioEPasta(opcoes, pasta);
  if (!falha.empty()) {
    Dizer(opcoes, falha, true);
    return 1;
  }
  const std::string caminho = CaminhoUnidade();
  const std::string servico = std::string(kNomeUnidade) + ".service";
  if (!GravarUnidade(opcoes, caminho, pasta) || !RegistrarUnidade(opcoes, caminho, servico))
    return 1;
  // A failed start leaves the unit installed and enabled but still returns 1.
  if (!Systemctl({"start", servico}, opcoes.silencioso)) {
    Dizer(opcoes,
          "O serviço foi instalado, mas não pôde ser iniciado: veja 'systemctl status " + servico +
              "'.",
          true);
    return 1;
  }
  Dizer(opcoes, "Serviço " + servico + " instalado e iniciado.", false);
  return 0;
}

int DesinstalarServico(const OpcoesHost& opcoes) {
  if (!SystemdEmExecucao()) {
    Dizer(opcoes, "Não foi possível desinstalar: o systemd não está em execução nesta máquina.",
          true);
    return 1;
  }
  std::string caminho = CaminhoUnidade();
  if (!std::filesystem::exists(caminho)) {
    Dizer(opcoes, "O serviço não está instalado (" + caminho + " não existe).", true);
    return 1;
  }
  if (!PodeEscreverUnidade()) {
    Dizer(opcoes,
          "Não foi possível desinstalar: sem permissão para alterar " +
              std::string(kPastaUnidades) + " (execute como root).",
          true);
    return 1;
  }
  std::string servico = std::string(kNomeUnidade) + ".service";
  // The results of stop and disable are ignored, so a unit already stopped or disabled is still
  // removed; systemd is reloaded even when the removal failed.
  Systemctl({"stop", servico}, opcoes.silencioso);
  Systemctl({"disable", servico}, opcoes.silencioso);
  std::error_code erro;
  std::filesystem::remove(caminho, erro);
  Systemctl({"daemon-reload"}, opcoes.silencioso);
  if (erro) {
    Dizer(opcoes, "Não foi possível remover " + caminho + ": " + erro.message(), true);
    return 1;
  }
  Dizer(opcoes, "Serviço " + servico + " removido.", false);
  return 0;
}

const AjudaDoSistema kAjudaDoSistema{
    "ServiceTarvex",
    "instala o serviço systemd TarvexService.service e o inicia",
    "para, desabilita e remove o serviço systemd",
    "Sem INSTALL nem UNINSTALL, o serviço corre em primeiro plano até SIGTERM ou\n"
    "SIGINT; SIGHUP relê o config.ini, SIGUSR1 pausa os monitores e SIGUSR2 os retoma.",
};

void EncerrarProcessoJa(int codigo) {
  // Skips exit handlers and static destructors, and does not flush C streams.
  std::_Exit(codigo);
}

bool AbrirNoNavegador(const std::string&) {
  // Nothing is opened on Linux; true lets the caller go on with the address it prints.
  return true;
}

void PrepararProcesso() {
  // Two malloc arenas serve the few threads there are; one per thread would keep what each
  // thread ever held at once (a burst of connections, a worker's request) for good.
  mallopt(M_ARENA_MAX, 2);
  ElevarLimiteDeArquivos();
}

int ExecutarServico(ServicoTarvex& servico) {
  // Blocked in every thread before any exists, so only this loop takes them, outside any
  // signal handler.
  sigset_t sinais = SinaisDoHost();
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  // A failed start returns 1 at once, with the signals still blocked.
  if (!ServiceStart(servico)) return 1;
  for (;;) {
    timespec umSegundo{1, 0};
    // Waits at most one second; a timeout or any other result matches none of the branches and the
    // wait starts again.
    int sinal = sigtimedwait(&sinais, nullptr, &umSegundo);
    if (sinal == SIGUSR1) {
      ServicePause(servico);
    } else if (sinal == SIGUSR2) {
      ServiceContinue(servico);
    } else if (sinal == SIGHUP) {
      // A daemon's convention, which log rotation relies on: reload, never end.
      ServiceReload(servico);
    } else if (sinal == SIGTERM || sinal == SIGINT) {
      // A failed stop keeps the loop going, so a later SIGTERM or SIGINT can try again.
      if (ServiceStop(servico)) return 0;
    }
  }
}

}  // namespace tarvex
