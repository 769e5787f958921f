#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tools/simulador/quadros.h"
#include "tools/simulador/recebidos.h"
#include "tools/simulador/reproducao.h"

namespace tarvex::simulacao {

struct OpcoesSimulador {
  TTvxBALModelo modelo = TTvxBALModelo::balGenerica;
  bool pseudoTerminal = false;
  int portaTcp = -1;
  double peso = 0;
  int atrasoMs = 0;
  // Period of the frames sent without a request; 0 = only answers.
  int continuoMs = 0;
  // Line rate the answers are paced at, one byte every 10 bits (8N1); 0 = as fast as possible.
  int baud = 0;
  // Ends the simulator with kSaidaSobreposicao at the first request that arrives while another
  // one is still waiting for its answer.
  bool sobreposicaoFatal = false;
  // A scale traffic log to play back instead of the model's frames; empty = none.
  std::string reproduzir;
};

inline constexpr int kSaidaSobreposicao = 3;

// A weight as a person types it, on the command line or on standard input: a dot or a comma for
// the decimals. Nothing when the text is not a weight the scale can show (not a number, negative).
std::optional<double> LerPesoDigitado(std::string texto);

// One simulated scale on a pseudo-terminal or a TCP port on loopback. A single thread waits for
// requests, commands on standard input and the next timed frame together: it never spins.
class Simulador {
 public:
  Simulador(const PerfilSimulado& perfil, const OpcoesSimulador& opcoes);
  ~Simulador();
  Simulador(const Simulador&) = delete;
  Simulador& operator=(const Simulador&) = delete;

  // Prints the ready line and serves until standard input ends, "sair", SIGTERM or SIGINT
  // (Ctrl-C on Windows).
  int Executar();

 private:
  using Relogio = std::chrono::steady_clock;
  struct Resposta {
    Relogio::time_point quando;
    int conexao;
    // An answer of its own (ACK or NAK to a price); empty: the weight frame at that moment.
    std::string fixa = {};
  };
  struct Pedaco {
    Relogio::time_point quando;
    int conexao;
    std::string bytes;
  };

  // What the system provides, in simulador_linux.cpp and simulador_windows.cpp: the line and
  // its connections (each known by a number), standard input and the wait on all of them.
  struct Plataforma;
  struct ApagarPlataforma {
    void operator()(Plataforma* plataforma) const;
  };
  void AbrirLinha();
  std::string TextoDaPorta() const;
  void PrepararEspera();
  // Waits for the next event or `us` microseconds (-1: no limit) and handles what arrived;
  // false once a stop was asked for.
  bool Esperar(long long us);
  void Aceitar();
  void LerConexao(int conexao);
  // Reads what standard input has; false once it has ended.
  bool LerEntrada();
  void FecharConexao(int conexao, bool derrubar);
  void EnviarPara(int conexao, const std::string& bytes);

  void ReceberRequisicoes(int conexao, const std::string& bytes);
  // A price or a command: printed, and a price answered like a request.
  void ReceberDoOperador(int conexao, const MensagemRecebida& mensagem);
  void FecharTodas(bool derrubar);
  // Runs each whole line of entrada_, answering on standard output.
  void ExecutarLinhasDaEntrada();
  std::string Executar(const std::string& linha);
  void EnviarParaTodas(const std::string& bytes);
  // Sends a frame at once or, for a model that answers in pieces, schedules its pieces.
  void Despachar(int conexao, const std::string& quadro);
  void DespacharParaTodas(const std::string& quadro);
  void EnviarPedacosVencidos();
  std::string QuadroAtual() const;
  // The frame sent now: the current one, counted against "instavel N".
  std::string QuadroParaEnviar();
  std::string QuadroDaTabela(const CasoDeQuadro& caso) const;
  void ResponderVencidas();
  // Microseconds until the next timed event; -1 when none.
  long long EsperaUs() const;

  const PerfilSimulado& perfil_;
  QuadroSimulado quadro_;
  OpcoesSimulador opcoes_;
  SituacaoBalanca situacao_ = SituacaoBalanca::Estavel;
  // Frames still to be sent unstable before the scale settles ("instavel N"); 0 = no count.
  int instaveisAteAssentar_ = 0;
  bool silencio_ = false;
  bool lixo_ = false;
  // Price frames are answered NAK instead of ACK.
  bool recusarPreco_ = false;
  // A row of the model's table, answered as it stands in place of the built frame.
  std::optional<std::string> fixo_;
  // Open connections and the bytes of a request that may still be arriving.
  std::map<int, std::string> conexoes_;
  std::deque<Resposta> pendentes_;
  // In the order they go out: each answer's pieces follow the pieces already waiting.
  std::deque<Pedaco> pedacos_;
  Relogio::time_point proximoContinuo_;
  std::string entrada_;
  bool encerrar_ = false;
  int codigoSaida_ = 0;
  long requisicoes_ = 0;
  long sobreposicoes_ = 0;
  std::unique_ptr<Plataforma, ApagarPlataforma> plataforma_;
  // The traffic log played back (--reproduzir), when there is one.
  std::optional<Reprodutor> reprodutor_;
};

}  // namespace tarvex::simulacao
