// The service as systemd runs it: readiness, stopping and heartbeat messages on a socket that
// stands in for systemd's, and instances started with the packaged unit's own command line.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;
using teste::GravarArquivo;
using teste::PastaTemporaria;
using teste::Processo;
using teste::Programa;

// The datagram socket systemd listens on for a service's notifications.
class SoqueteNotificacao {
 public:
  explicit SoqueteNotificacao(const PastaTemporaria& pasta)
      : caminho_((pasta / "notify").string()),
        fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    caminho_.copy(endereco.sun_path, sizeof(endereco.sun_path) - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0)
      throw std::runtime_error("bind do soquete de notificação falhou");
  }
  ~SoqueteNotificacao() { ::close(fd_); }

  std::string Ambiente() const { return "NOTIFY_SOCKET=" + caminho_; }
  int Fd() const { return fd_; }

  // The next message, or nothing within `limite`.
  std::optional<std::string> Receber(std::chrono::milliseconds limite) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limite.count())) != 1) return std::nullopt;
    char dados[512];
    ssize_t n = ::recv(fd_, dados, sizeof(dados), 0);
    return n < 0 ? std::nullopt : std::optional<std::string>(std::string(dados, n));
  }

 private:
  std::string caminho_;
  int fd_;
};

bool Responde(int porta) {
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_connection_timeout(1s);
  auto r = cliente.Get("/test");
  return r && r->status == 200;
}

// A scale's TCP port that takes connections and never answers: every read of a connection
// check waits its whole time-out.
class BalancaMuda {
 public:
  BalancaMuda() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof(endereco);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0 ||
        ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
      throw std::runtime_error("balança muda sem porta");
    porta_ = ntohs(endereco.sin_port);
  }
  ~BalancaMuda() { ::close(fd_); }
  int Porta() const { return porta_; }

 private:
  int fd_;
  int porta_ = 0;
};

TEST(ServicoSystemd, ProntoQuandoEscutaBatimentoDuranteEsperaNaBalancaEParada) {
  PastaTemporaria pasta;
  SoqueteNotificacao systemd(pasta);
  BalancaMuda balanca;
  const int porta = teste::PortaLivre();
  // Each watchdog pass reconnects the silent scale and waits 8 s for its weight: more than twice
  // the 3 s within which systemd wants to hear from the service. The heartbeat comes every
  // second, so a gap of 3 s means a lost beat, not a loaded machine.
  GravarArquivo(pasta / "config.ini",
                "[Service]\nPorta=" + std::to_string(porta) +
                    "\nAtivarLog=S\nIntervaloVerificaBalanca=200\n"
                    "[Balanca]\nModelo=2\nPorta=TCP:127.0.0.1:" +
                    std::to_string(balanca.Porta()) +
                    "\nQtdTentativasLeituraErro=1\nIntervaloTentativasLeitura=100\n"
                    "TimeOutLePeso=8000\n");
  Processo servico({Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()},
                   {systemd.Ambiente(), "WATCHDOG_USEC=3000000"});

  auto primeira = systemd.Receber(20s);
  ASSERT_TRUE(primeira) << servico.Saida();
  EXPECT_EQ(*primeira, "READY=1");
  EXPECT_TRUE(Responde(porta)) << "ready means listening";

  auto inicio = Relogio::now(), anterior = inicio;
  Relogio::duration maiorIntervalo{};
  int batimentos = 0;
  while (Relogio::now() - inicio < 10s) {
    auto mensagem = systemd.Receber(3s);
    ASSERT_TRUE(mensagem) << "no heartbeat for 3 s: systemd would have killed the service";
    EXPECT_EQ(*mensagem, "WATCHDOG=1");
    auto agora = Relogio::now();
    maiorIntervalo = std::max(maiorIntervalo, agora - anterior);
    anterior = agora;
    ++batimentos;
  }
  EXPECT_LT(maiorIntervalo, 3s) << "systemd would have killed the service";
  EXPECT_GE(batimentos, 4);

  servico.Sinalizar(SIGTERM);
  std::optional<std::string> mensagem;
  do mensagem = systemd.Receber(5s);
  while (mensagem && *mensagem == "WATCHDOG=1");
  ASSERT_TRUE(mensagem);
  EXPECT_EQ(*mensagem, "STOPPING=1");
  EXPECT_EQ(servico.AguardarFim(15s), 0) << servico.Saida();
  EXPECT_EQ(systemd.Receber(0ms), std::nullopt) << "nothing after STOPPING=1";
}

TEST(ServicoSystemd, SemWatchdogSecNaoHaBatimento) {
  PastaTemporaria pasta;
  SoqueteNotificacao systemd(pasta);
  const int porta = teste::PortaLivre();
  GravarArquivo(pasta / "config.ini", "[Service]\nPorta=" + std::to_string(porta) + "\n");
  Processo servico({Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()},
                   {systemd.Ambiente()});
  auto pronto = systemd.Receber(20s);
  ASSERT_TRUE(pronto) << servico.Saida();
  EXPECT_EQ(*pronto, "READY=1");
  EXPECT_EQ(systemd.Receber(1500ms), std::nullopt);
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(systemd.Receber(5s), "STOPPING=1");
  EXPECT_EQ(servico.AguardarFim(15s), 0);
}

// The ExecStart= line of the packaged template unit, for instance `nome`, with its folder under
// `dados` in place of /var/lib/tarvex and the built program in place of the installed one.
std::vector<std::string> LinhaDaUnidade(const std::string& nome, const std::string& dados) {
  std::ifstream unidade(std::string(TARVEX_FONTE_DIR) + "/debian/tarvex@.service");
  std::string linha;
  while (std::getline(unidade, linha) && !linha.starts_with("ExecStart=")) {
  }
  EXPECT_TRUE(linha.starts_with("ExecStart=")) << "the unit has no ExecStart=";
  linha = std::regex_replace(linha.substr(10), std::regex("%i"), nome);
  linha = std::regex_replace(linha, std::regex("/var/lib/tarvex"), dados);
  linha =
      std::regex_replace(linha, std::regex("/usr/bin/ServiceTarvex"), Programa("ServiceTarvex"));
  std::istringstream palavras(linha);
  std::vector<std::string> argumentos;
  for (std::string p; palavras >> p;) argumentos.push_back(p);
  return argumentos;
}

TEST(ServicoSystemd, DuasInstanciasDaUnidadeLadoALadoCadaUmaComSeuNome) {
  PastaTemporaria dados;
  const int recusada = teste::PortaRecusada();
  struct Instancia {
    std::string nome;
    int porta = 0;
    std::unique_ptr<Processo> processo;
  };
  std::vector<Instancia> instancias(2);
  instancias[0].nome = "balanca1";
  instancias[1].nome = "balanca2";
  for (auto& i : instancias) i.porta = teste::PortaLivre();
  ASSERT_NE(instancias[0].porta, instancias[1].porta);
  for (auto& i : instancias) {
    // The administrator sets the port before the first start; the rest comes from defaults.
    std::filesystem::create_directories(dados / i.nome);
    GravarArquivo(dados / i.nome / "config.ini",
                  "[Service]\nPorta=" + std::to_string(i.porta) +
                      "\n[Balanca]\nModelo=2\nPorta=TCP:127.0.0.1:" + std::to_string(recusada) +
                      "\nQtdTentativasLeituraErro=1\nTimeOutLePeso=300\n");
    i.processo = std::make_unique<Processo>(LinhaDaUnidade(i.nome, dados.Caminho().string()));
  }
  for (auto& i : instancias)
    ASSERT_TRUE(teste::EsperarAte([&] { return Responde(i.porta); }, 20s)) << i.processo->Saida();

  // Both read their (unreachable) scale at once; each failure names its own instance.
  std::vector<std::future<std::string>> respostas;
  for (auto& i : instancias)
    respostas.push_back(std::async(std::launch::async, [porta = i.porta] {
      httplib::Client cliente("127.0.0.1", porta);
      cliente.set_read_timeout(15s);
      auto r = cliente.Get("/api/v1/peso");
      return r ? std::to_string(r->status) + " " + r->body : std::string("sem resposta");
    }));
  for (std::size_t k = 0; k < instancias.size(); ++k) {
    std::string resposta = respostas[k].get();
    EXPECT_TRUE(resposta.starts_with("500 ")) << resposta;
    EXPECT_NE(resposta.find(" tarvex@" + instancias[k].nome + " "), std::string::npos) << resposta;
    EXPECT_TRUE(std::filesystem::exists(dados / instancias[k].nome / "Logs"));
  }
  for (auto& i : instancias) {
    i.processo->Sinalizar(SIGTERM);
    EXPECT_EQ(i.processo->AguardarFim(15s), 0) << i.processo->Saida();
  }
}

// Installed as the package lays it out (/usr/bin, /usr/share/tarvex/swagger-ui), the service
// serves the API page's files from share/, not only from beside itself.
TEST(ServicoSystemd, ArquivosDoSwaggerUiDaPastaShareDoPacote) {
  PastaTemporaria raiz, dados;
  std::filesystem::create_directories(raiz / "usr/bin");
  std::filesystem::create_directories(raiz / "usr/share/tarvex");
  std::filesystem::copy_file(Programa("ServiceTarvex"), raiz / "usr/bin/ServiceTarvex");
  std::filesystem::copy(std::filesystem::path(TARVEX_BIN_DIR) / "swagger-ui",
                        raiz / "usr/share/tarvex/swagger-ui");
  const int porta = teste::PortaLivre();
  GravarArquivo(dados / "config.ini", "[Service]\nPorta=" + std::to_string(porta) + "\n");
  Processo servico({(raiz / "usr/bin/ServiceTarvex").string(), "--dir", dados.Caminho().string()});
  ASSERT_TRUE(teste::EsperarAte([&] { return Responde(porta); }, 20s)) << servico.Saida();
  httplib::Client cliente("127.0.0.1", porta);
  for (const char* arquivo : {"swagger-ui.css", "swagger-ui-bundle.js"}) {
    auto r = cliente.Get(std::string("/swagger/doc/") + arquivo);
    ASSERT_TRUE(r) << arquivo;
    EXPECT_EQ(r->status, 200) << arquivo;
    EXPECT_TRUE(r->body ==
                teste::LerArquivo(std::filesystem::path(TARVEX_BIN_DIR) / "swagger-ui" / arquivo))
        << arquivo;
  }
  servico.Sinalizar(SIGTERM);
  EXPECT_EQ(servico.AguardarFim(15s), 0);
}

}  // namespace
}  // namespace tarvex
