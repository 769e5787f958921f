/*
 * Runs the scale simulator as a child process with its standard input and output on pipes, and
 * talks to it one line at a time. The constructor starts it and blocks until it prints "PORTA "
 * and its port text. Comando writes one line, then LerResposta reads until a line that is not a
 * "RECEBIDO ..." report, setting each report aside in recebidos_ for AguardarRecebido. All reading
 * goes through LerLinha, which keeps bytes past the first newline in lidos_, so a block holding
 * several lines loses none. The destructor closes standard input, waits, and kills the child if it
 * lingers.
 */
#include "tests/comum/simulador.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "tests/comum/apoio.h"

namespace tarvex::teste {

SimuladorBalancaTeste::SimuladorBalancaTeste(const std::vector<std::string>& opcoes)
    : SimuladorBalancaTeste({Programa("SimuladorBalanca")}, opcoes, {}, std::chrono::seconds(10)) {}

SimuladorBalancaTeste::SimuladorBalancaTeste(std::vector<std::string> programa,
                                             const std::vector<std::string>& opcoes,
                                             const std::vector<std::string>& ambiente,
                                             std::chrono::milliseconds pronto) {
  // A simulator that died must fail the test, not kill it with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // Each pair is [read end, write end]: paraFilho carries commands to the child's standard input
  // and doFilho brings its output back. O_CLOEXEC closes them on exec, so only the two ends handed
  // to Lancar become the child's descriptors 0 and 1.
  int paraFilho[2], doFilho[2];
  if (::pipe2(paraFilho, O_CLOEXEC) != 0 || ::pipe2(doFilho, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe falhou");
  // The command comes first, then the options, e.g. {"SimuladorBalanca", "--pty"}.
  std::vector<std::string> argumentos = std::move(programa);
  argumentos.insert(argumentos.end(), opcoes.begin(), opcoes.end());
  // If the launch throws, all four ends are still open here and are closed before rethrowing.
  try {
    pid_ = Lancar(argumentos, ambiente, {{paraFilho[0], 0}, {doFilho[1], 1}});
  } catch (...) {
    for (int fd : {paraFilho[0], paraFilho[1], doFilho[0], doFilho[1]}) ::close(fd);
    throw;
  }
  ::close(paraFilho[0]);
  ::close(doFilho[1]);
  // Only the parent's ends are kept. The child's copies were closed just above, so closing
  // entrada_ gives the simulator end of input, and a read of saida_ returns 0 once the child is
  // gone.
  entrada_ = paraFilho[1];
  saida_ = doFilho[0];
  std::string pronta = LerLinha(pronto);
  if (pronta.rfind("PORTA ", 0) != 0)
    throw std::runtime_error("SimuladorBalanca não ficou pronto: " + pronta);
  porta_ = pronta.substr(6);
}

// Closing input first lets the simulator see end of input. If it has not exited within two
// seconds, SIGKILL and a blocking waitpid reap it.
SimuladorBalancaTeste::~SimuladorBalancaTeste() {
  FecharEntrada();
  if (!AguardarFim(std::chrono::seconds(2))) {
    ::kill(pid_, SIGKILL);
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
  }
  if (saida_ >= 0) ::close(saida_);
}

// Returns the next line without its '\n', taken from lidos_ first. It reads only when no whole
// line is buffered. `limite` is one deadline across all the reads, not a limit per read.
std::string SimuladorBalancaTeste::LerLinha(std::chrono::milliseconds limite) {
  auto prazo = std::chrono::steady_clock::now() + limite;
  for (;;) {
    std::size_t fim = lidos_.find('\n');
    if (fim != std::string::npos) {
      std::string linha = lidos_.substr(0, fim);
      lidos_.erase(0, fim + 1);
      return linha;
    }
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    pollfd espera{saida_, POLLIN, 0};
    // The cast truncates, so 0.9 ms left counts as 0 and ends the wait. A poll that returns 0
    // (nothing arrived) or -1 is also reported as a time-out.
    if (resta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(resta.count())) <= 0)
      throw std::runtime_error("SimuladorBalanca não respondeu a tempo");
    char bloco[512];
    ssize_t n = ::read(saida_, bloco, sizeof bloco);
    // A read of 0 means the child closed its output.
    if (n <= 0) throw std::runtime_error("SimuladorBalanca fechou a saída");
    lidos_.append(bloco, static_cast<std::size_t>(n));
  }
}

std::string SimuladorBalancaTeste::Comando(const std::string& linha) {
  std::string texto = linha + "\n";
  // A partial write counts as a failure. The answer then gets five seconds.
  if (::write(entrada_, texto.data(), texto.size()) != static_cast<ssize_t>(texto.size()))
    throw std::runtime_error("não foi possível enviar o comando ao SimuladorBalanca");
  return LerResposta(std::chrono::seconds(5));
}

std::string SimuladorBalancaTeste::LerResposta(std::chrono::milliseconds limite) {
  for (;;) {
    std::string linha = LerLinha(limite);
    if (linha.rfind("RECEBIDO ", 0) != 0) return linha;
    recebidos_.push_back(std::move(linha));
  }
}

// Reports collected earlier are searched first, so one that came during an earlier Comando is
// found at once. Each line read after that is kept only if it is a report; any other line is
// dropped. A time-out or a closed output gives an empty string instead of an exception.
std::string SimuladorBalancaTeste::AguardarRecebido(const std::string& parte,
                                                    std::chrono::milliseconds limite) {
  const auto prazo = std::chrono::steady_clock::now() + limite;
  for (;;) {
    for (const auto& linha : recebidos_)
      if (linha.find(parte) != std::string::npos) return linha;
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    if (resta.count() <= 0) return {};
    try {
      std::string linha = LerLinha(resta);
      if (linha.rfind("RECEBIDO ", 0) == 0) recebidos_.push_back(std::move(linha));
    } catch (const std::runtime_error&) {
      return {};
    }
  }
}

// E.g. the answer "OK REQUISICOES 4 CONEXOES 1" with rotulo "CONEXOES" gives stol("1") = 1. stol
// stops at the first character that is not part of the number, so any text after it is ignored.
long SimuladorBalancaTeste::Contagem(const std::string& rotulo) {
  std::string resposta = Comando("contagem");
  std::size_t pos = resposta.find(rotulo + " ");
  if (pos == std::string::npos) throw std::runtime_error("contagem sem " + rotulo);
  return std::stol(resposta.substr(pos + rotulo.size() + 1));
}

long SimuladorBalancaTeste::Requisicoes() {
  return Contagem("REQUISICOES");
}

long SimuladorBalancaTeste::Conexoes() {
  return Contagem("CONEXOES");
}

long SimuladorBalancaTeste::Sobreposicoes() {
  return Contagem("SOBREPOSICOES");
}

void SimuladorBalancaTeste::FecharEntrada() {
  if (entrada_ >= 0) ::close(entrada_);
  entrada_ = -1;
}

// The exit code is cached in codigo_, so a call made after the child was reaped does not wait on
// its pid again. The result is empty while the child still runs at `limite`, which the destructor
// takes as the sign to kill it.
std::optional<int> SimuladorBalancaTeste::AguardarFim(std::chrono::milliseconds limite) {
  if (!codigo_) codigo_ = AguardarFilho(pid_, limite);
  return codigo_;
}

}  // namespace tarvex::teste
