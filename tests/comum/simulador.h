#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::teste {

// A running SimuladorBalanca: started with its standard input and output on pipes, ready once
// it has printed its port. Commands go through Comando, which waits for the simulator's answer,
// so a change of weight or state is in force when Comando returns. Ended at the end of the test.
class SimuladorBalancaTeste {
 public:
  // `opcoes` are the simulator's options, e.g. {"--pty"} or {"--tcp", "0", "--modelo", "16"}.
  explicit SimuladorBalancaTeste(const std::vector<std::string>& opcoes);
  // Another build of it: `programa` is the command that starts it (e.g. wine and the .exe),
  // `ambiente` what its environment adds, `pronto` how long its start may take.
  SimuladorBalancaTeste(std::vector<std::string> programa, const std::vector<std::string>& opcoes,
                        const std::vector<std::string>& ambiente, std::chrono::milliseconds pronto);
  ~SimuladorBalancaTeste();
  SimuladorBalancaTeste(const SimuladorBalancaTeste&) = delete;
  SimuladorBalancaTeste& operator=(const SimuladorBalancaTeste&) = delete;

  // The port text to give the scale component ("TCP:127.0.0.1:N" or "/dev/pts/N").
  const std::string& Porta() const { return porta_; }
  // Sends one command line and returns the answer line ("OK ..." or "ERRO ...").
  std::string Comando(const std::string& linha);
  // Waits until the simulator has printed a "RECEBIDO ..." line that contains `parte` (a price
  // or a command it received) and returns it; empty when none came within `limite`.
  std::string AguardarRecebido(const std::string& parte,
                               std::chrono::milliseconds limite = std::chrono::seconds(5));
  // The "RECEBIDO ..." lines read so far, in order.
  const std::vector<std::string>& Recebidos() const { return recebidos_; }
  // The requests and overlaps counted so far, and the connections open now.
  long Requisicoes();
  long Sobreposicoes();
  long Conexoes();

  pid_t Pid() const { return pid_; }
  void FecharEntrada();
  std::optional<int> AguardarFim(std::chrono::milliseconds limite);

 private:
  std::string LerLinha(std::chrono::milliseconds limite);
  // The next line that is not a "RECEBIDO ..." report, which is kept in recebidos_.
  std::string LerResposta(std::chrono::milliseconds limite);
  long Contagem(const std::string& rotulo);

  pid_t pid_ = -1;
  int entrada_ = -1;
  int saida_ = -1;
  std::string lidos_;
  std::string porta_;
  std::vector<std::string> recebidos_;
  std::optional<int> codigo_;
};

}  // namespace tarvex::teste
