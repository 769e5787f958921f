// The way out to an MQTT broker: ServiceTarvex on the simulated scale, a real mosquitto started
// here on a free loopback port, and a subscriber of our own that sees every message with its
// retained flag.
#include <gtest/gtest.h>
#include <httplib.h>
#include <mosquitto.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/nucleo/central_leituras.h"
#include "service/saidas/publicador_mqtt.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// A mosquitto of the test's own, on a loopback port that stays the same across a restart.
// `extra` is appended to its configuration (a TLS listener, a password file).
class BrokerMqtt {
 public:
  explicit BrokerMqtt(const std::string& extra = "", bool anonimo = true) {
    // Started as root, mosquitto drops to its own user, who cannot read the test's files.
    const passwd* usuario = getpwuid(geteuid());
    teste::GravarArquivo(pasta / "mosquitto.conf",
                         "user " + std::string(usuario ? usuario->pw_name : "root") +
                             "\nlistener " + std::to_string(porta) +
                             " 127.0.0.1\nallow_anonymous " + (anonimo ? "true" : "false") +
                             "\nlog_type all\nlog_timestamp_format %H:%M:%S\nlog_dest file " +
                             (pasta / "mosquitto.log").string() + "\n" + extra);
    Iniciar();
  }

  void Iniciar() {
    processo = std::make_unique<teste::Processo>(
        std::vector<std::string>{"/usr/sbin/mosquitto", "-c", (pasta / "mosquitto.conf").string()});
    pronto = teste::EsperarAte([&] { return Aceita(porta); });
  }

  void Parar() {
    processo->Sinalizar(SIGTERM);
    processo->AguardarFim(5s);
    processo.reset();
  }

  // What the broker saw, across restarts: connections, publications, subscriptions.
  std::string Log() const { return teste::LerArquivo(pasta / "mosquitto.log"); }

  static bool Aceita(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool aceita = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(s);
    return aceita;
  }

  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  std::unique_ptr<teste::Processo> processo;
  bool pronto = false;
};

struct MensagemRecebida {
  std::string topico;
  std::string corpo;
  bool retida = false;
};

// A subscriber on libmosquitto's own thread; it reconnects by itself after a broker restart.
class AssinanteMqtt {
 public:
  AssinanteMqtt(int porta, const std::string& filtro) : filtro_(filtro) {
    mosquitto_lib_init();
    cliente_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(cliente_, [](mosquitto* m, void* dono, int codigo) {
      if (codigo == 0)
        mosquitto_subscribe(m, nullptr, static_cast<AssinanteMqtt*>(dono)->filtro_.c_str(), 1);
    });
    mosquitto_message_callback_set(cliente_, [](mosquitto*, void* dono,
                                                const mosquitto_message* m) {
      auto* self = static_cast<AssinanteMqtt*>(dono);
      std::lock_guard trava(self->mutex_);
      self->mensagens_.push_back(
          {m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
    });
    mosquitto_reconnect_delay_set(cliente_, 1, 1, false);
    mosquitto_connect_async(cliente_, "127.0.0.1", porta, 30);
    mosquitto_loop_start(cliente_);
  }
  ~AssinanteMqtt() {
    mosquitto_disconnect(cliente_);
    mosquitto_loop_stop(cliente_, true);
    mosquitto_destroy(cliente_);
  }
  AssinanteMqtt(const AssinanteMqtt&) = delete;
  AssinanteMqtt& operator=(const AssinanteMqtt&) = delete;

  std::vector<MensagemRecebida> Mensagens() {
    std::lock_guard trava(mutex_);
    return mensagens_;
  }
  std::vector<MensagemRecebida> Em(const std::string& topico) {
    std::vector<MensagemRecebida> em;
    for (auto& m : Mensagens())
      if (m.topico == topico) em.push_back(m);
    return em;
  }
  // Waits for a message on `topico` whose body is `corpo` and returns it.
  std::optional<MensagemRecebida> Aguardar(const std::string& topico, const std::string& corpo,
                                           std::chrono::milliseconds limite = 10s) {
    std::optional<MensagemRecebida> achada;
    teste::EsperarAte(
        [&] {
          for (auto& m : Em(topico))
            if (teste::SemFatos(m.corpo) == corpo) achada = m;
          return achada.has_value();
        },
        limite);
    return achada;
  }
  void Esquecer() {
    std::lock_guard trava(mutex_);
    mensagens_.clear();
  }

  void Publicar(const std::string& topico, const std::string& corpo) {
    mosquitto_publish(cliente_, nullptr, topico.c_str(), static_cast<int>(corpo.size()),
                      corpo.data(), 1, false);
  }

 private:
  std::string filtro_;
  mosquitto* cliente_ = nullptr;
  std::mutex mutex_;
  std::vector<MensagemRecebida> mensagens_;
};

// The service on a simulated Toledo, with [MQTT] from `mqtt` (lines "Chave=valor\n").
struct ServicoMqtt {
  ServicoMqtt(const std::string& portaBalanca, const std::string& idBalanca,
              const std::string& mqtt) {
    teste::GravarArquivo(pasta / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta) +
                             "\nIntervaloEventosMs=100\n[Balanca]\nModelo=2\nPorta=" +
                             portaBalanca + "\nIdBalanca=" + idBalanca +
                             "\nTimeOutLePeso=500\nQtdTentativasLeituraErro=1\n[MQTT]\n" + mqtt);
    servico = std::make_unique<teste::Processo>(std::vector<std::string>{
        teste::Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
    cliente.set_read_timeout(10);
    pronto = teste::EsperarAte([&] { return cliente.Get("/test") != nullptr; });
  }

  std::string Log() const {
    for (const auto& arquivo : std::filesystem::directory_iterator(pasta / "Logs"))
      if (arquivo.path().string().ends_with("_Servico.log")) return teste::LerArquivo(arquivo);
    return {};
  }
  // The service log's lines that begin with "MQTT: ".
  std::vector<std::string> LinhasMqtt() const {
    std::vector<std::string> linhas;
    for (const auto& linha : teste::Linhas(Log()))
      if (linha.size() > 20 && linha.compare(20, 6, "MQTT: ") == 0)
        linhas.push_back(linha.substr(20));
    return linhas;
  }
  bool AguardarLinha(const std::string& parte, std::chrono::milliseconds limite = 15s) const {
    return teste::EsperarAte(
        [&] {
          for (const auto& l : LinhasMqtt())
            if (l.find(parte) != std::string::npos) return true;
          return false;
        },
        limite);
  }
  // The processor time the service has used so far, in clock ticks.
  long Cpu() const {
    std::ifstream stat("/proc/" + std::to_string(servico->Pid()) + "/stat");
    std::string campo;
    long total = 0;
    for (int i = 1; i <= 15 && stat >> campo; ++i)
      if (i == 14 || i == 15) total += std::atol(campo.c_str());
    return total;
  }

  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  httplib::Client cliente{"127.0.0.1", porta};
  std::unique_ptr<teste::Processo> servico;
  bool pronto = false;
};

std::string Mqtt(int porta, const std::string& extra = "") {
  return "Servidor=127.0.0.1\nPorta=" + std::to_string(porta) + "\n" + extra;
}

// The streams' places are their clients'; the publisher has one of its own beside them, so
// streams that took every place as MQTT started never keep it from publishing.
TEST(MqttProcesso, PublicadorTemVagaPropriaForaDasDosFluxos) {
  BrokerMqtt broker;
  ASSERT_TRUE(broker.pronto);
  auto central =
      std::make_shared<CentralLeituras>(teste::ContextoDoTeste(), LimitesCentral{.assinantes = 2});
  auto primeiro = central->Assinar();
  auto segundo = central->Assinar();
  ASSERT_TRUE(primeiro && segundo);
  ASSERT_FALSE(central->Assinar()) << "the streams' places are all taken";

  AssinanteMqtt painel(broker.porta, "loja/caixa9/#");
  TConfigMqtt config;
  config.Servidor = "127.0.0.1";
  config.Porta = broker.porta;
  PublicadorMqtt publicador(teste::ContextoDoTeste(), config, "loja/caixa9", central, {});
  EXPECT_TRUE(painel.Aguardar("loja/caixa9/servico", "online"));
  central->PublicarPeso(3.5);
  EXPECT_TRUE(painel.Aguardar("loja/caixa9/peso", R"({"peso":3.5})"));

  EXPECT_FALSE(central->Assinar()) << "the publisher took none of the streams' places";
  central->Cancelar(primeiro);
  EXPECT_TRUE(central->Assinar()) << "a place a stream left is a stream's again";
}

TEST(MqttProcesso, RetidosAoConectarPesoSoNaMudancaEOfflinePelaUltimaVontade) {
  BrokerMqtt broker;
  ASSERT_TRUE(broker.pronto);
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.5"});
  ServicoMqtt servico(simulador.Porta(), "caixa1", Mqtt(broker.porta));
  ASSERT_TRUE(servico.pronto) << servico.servico->Saida();
  ASSERT_TRUE(servico.AguardarLinha("conectado")) << servico.Log();

  {
    // The service has said all three before the dashboard below comes.
    AssinanteMqtt primeiro(broker.porta, "tarvex/caixa1/#");
    ASSERT_TRUE(primeiro.Aguardar("tarvex/caixa1/servico", "online") &&
                primeiro.Aguardar("tarvex/caixa1/status", R"({"Status":"Conectado"})") &&
                primeiro.Aguardar("tarvex/caixa1/peso", R"({"peso":1.5})"));
  }
  // A dashboard that comes later sees the last state at once, from the broker's retained copies.
  AssinanteMqtt painel(broker.porta, "tarvex/caixa1/#");
  auto online = painel.Aguardar("tarvex/caixa1/servico", "online");
  auto status = painel.Aguardar("tarvex/caixa1/status", R"({"Status":"Conectado"})");
  auto peso = painel.Aguardar("tarvex/caixa1/peso", R"({"peso":1.5})");
  ASSERT_TRUE(online && status && peso);
  EXPECT_TRUE(online->retida && status->retida && peso->retida);

  simulador.Comando("peso 2.25");
  auto novo = painel.Aguardar("tarvex/caixa1/peso", R"({"peso":2.25})");
  ASSERT_TRUE(novo);
  EXPECT_FALSE(novo->retida);

  // The same weight read again and again is no news.
  const long lidas = simulador.Requisicoes();
  ASSERT_TRUE(teste::EsperarAte([&] { return simulador.Requisicoes() >= lidas + 5; }));
  EXPECT_EQ(painel.Em("tarvex/caixa1/peso").size(), 2u);

  servico.servico->Sinalizar(SIGKILL);
  EXPECT_TRUE(painel.Aguardar("tarvex/caixa1/servico", "offline"));
}

TEST(MqttProcesso, BrokerFora10sReconectaERepublicaEnquantoHttpResponde) {
  BrokerMqtt broker;
  ASSERT_TRUE(broker.pronto);
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "3"});
  ServicoMqtt servico(simulador.Porta(), "caixa2", Mqtt(broker.porta));
  ASSERT_TRUE(servico.pronto);
  ASSERT_TRUE(servico.AguardarLinha("conectado"));

  broker.Parar();
  ASSERT_TRUE(servico.AguardarLinha("perdida"));
  const auto volta = std::chrono::steady_clock::now() + 10s;
  simulador.Comando("peso 4");
  while (std::chrono::steady_clock::now() < volta) {
    auto resposta = servico.cliente.Get("/api/v1/peso");
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, 200);
    std::this_thread::sleep_for(500ms);
  }
  broker.Iniciar();
  ASSERT_TRUE(broker.pronto);

  // A restarted broker without persistence has forgotten every retained message: the service
  // publishes them again, with the weight that changed while it was away.
  AssinanteMqtt painel(broker.porta, "tarvex/caixa2/#");
  EXPECT_TRUE(painel.Aguardar("tarvex/caixa2/servico", "online", 40s));
  EXPECT_TRUE(painel.Aguardar("tarvex/caixa2/status", R"({"Status":"Conectado"})"));
  EXPECT_TRUE(painel.Aguardar("tarvex/caixa2/peso", R"({"peso":4})")) << [&] {
    std::string recebidos;
    for (const auto& m : painel.Mensagens()) recebidos += m.topico + " " + m.corpo + "\n";
    return recebidos + servico.Log() + broker.Log();
  }();
  const auto linhas = servico.LinhasMqtt();
  EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                          [](auto& l) { return l.find("perdida") != std::string::npos; }),
            1);
}

// A broker that accepts the connection and dies before it acknowledges anything the service
// published: that session's messages are stale by the next one and must not be sent again there,
// where they would reach the dashboards among (or after) the current state.
TEST(MqttProcesso, MensagensDeSessaoPerdidaNaoVoltamNaSeguinte) {
  BrokerMqtt broker;
  ASSERT_TRUE(broker.pronto);
  broker.Parar();
  auto mudo = std::make_unique<teste::PortaOcupada>(broker.porta);
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "3"});
  ServicoMqtt servico(simulador.Porta(), "caixa3", Mqtt(broker.porta));
  ASSERT_TRUE(servico.pronto);
  // The service first tries the port with a bare connection; the client's comes after it.
  int conexao = -1;
  std::string publicado;
  const auto ler = [&] {
    char bloco[512];
    pollfd espera{conexao, POLLIN, 0};
    if (::poll(&espera, 1, 100) != 1) return false;
    const ssize_t lidos = ::read(conexao, bloco, sizeof bloco);
    if (lidos > 0) publicado.append(bloco, static_cast<std::size_t>(lidos));
    return lidos > 0;
  };
  for (int i = 0; i < 3 && publicado.empty(); ++i) {
    if (conexao >= 0) ::close(conexao);
    conexao = mudo->Aceitar(30s);
    ASSERT_GE(conexao, 0);
    teste::EsperarAte(ler, 2s);
  }
  ASSERT_FALSE(publicado.empty());
  const unsigned char connack[] = {0x20, 0x02, 0x00, 0x00};
  ASSERT_EQ(::write(conexao, connack, sizeof connack), static_cast<ssize_t>(sizeof connack));
  EXPECT_TRUE(teste::EsperarAte([&] {
    ler();
    return publicado.find(R"({"peso":3,)") != std::string::npos;
  }));
  simulador.Comando("peso 4");
  ASSERT_TRUE(teste::EsperarAte([&] {
    auto resposta = servico.cliente.Get("/api/v1/peso");
    return resposta && resposta->body == R"({"peso":4})";
  }));
  ::close(conexao);
  mudo.reset();

  broker.Iniciar();
  ASSERT_TRUE(broker.pronto);
  AssinanteMqtt painel(broker.porta, "tarvex/caixa3/#");
  EXPECT_TRUE(painel.Aguardar("tarvex/caixa3/peso", R"({"peso":4})", 40s)) << broker.Log();
  const auto recebidas = painel.Mensagens();
  ASSERT_FALSE(recebidas.empty());
  EXPECT_EQ(recebidas.front().topico + " " + recebidas.front().corpo,
            "tarvex/caixa3/servico online");
  for (const auto& m : recebidas)
    EXPECT_NE(teste::SemFatos(m.corpo), R"({"peso":3})") << broker.Log();
}

// Each way of not reaching the broker is told once, plainly; HTTP goes on and the retries cost
// next to no processor time.
TEST(MqttProcesso, FalhasDeConexaoUmaLinhaCadaSemLacoOcupado) {
  teste::PastaTemporaria pasta;
  const auto senhas = pasta / "senhas";
  ASSERT_EQ(std::system(("mosquitto_passwd -c -b " + senhas.string() + " loja certa").c_str()), 0);
  teste::GravarArquivo(pasta / "ca.pem", "isto não é um certificado\n");
  BrokerMqtt comSenha("password_file " + senhas.string() + "\n", false);
  ASSERT_TRUE(comSenha.pronto);

  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2"});
  struct Caso {
    const char* legenda;
    std::string mqtt;
    const char* linha;
  };
  const Caso casos[] = {
      {"senha errada", Mqtt(comSenha.porta, "Usuario=loja\nSenha=errada\n"),
       "usuário ou senha recusados"},
      {"servidor inacessível", Mqtt(teste::PortaLivre()), "Connection refused"},
      {"certificado CA inválido",
       Mqtt(comSenha.porta, "CertificadoCA=" + (pasta / "ca.pem").string()),
       "não é um certificado PEM"},
  };
  std::vector<std::unique_ptr<ServicoMqtt>> servicos;
  for (const Caso& caso : casos)
    servicos.push_back(std::make_unique<ServicoMqtt>(simulador.Porta(), "f", caso.mqtt));
  for (std::size_t i = 0; i < servicos.size(); ++i) {
    SCOPED_TRACE(casos[i].legenda);
    ASSERT_TRUE(servicos[i]->pronto);
    EXPECT_TRUE(servicos[i]->AguardarLinha(casos[i].linha)) << servicos[i]->Log();
  }
  std::vector<long> antes;
  for (auto& s : servicos) antes.push_back(s->Cpu());
  // Long enough for the first retries (after 1 s and 2 s more).
  std::this_thread::sleep_for(4s);
  for (std::size_t i = 0; i < servicos.size(); ++i) {
    SCOPED_TRACE(casos[i].legenda);
    EXPECT_EQ(servicos[i]->LinhasMqtt().size(), 1u) << servicos[i]->Log();
    auto resposta = servicos[i]->cliente.Get("/api/v1/mqtt");
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, 200);
    // Well under a tenth of one processor over 4 s: 100 ticks a second.
    EXPECT_LT(servicos[i]->Cpu() - antes[i], 40);
  }
  EXPECT_EQ(servicos[0]->Log().find("errada"), std::string::npos);
}

// A broker with TLS on a certificate made here; the service checks the broker's name.
TEST(MqttProcesso, TlsComONomeCertoENomeErradoRecusado) {
  teste::PastaTemporaria certificados;
  const std::string p = certificados.Caminho().string() + "/";
  const std::string comandos =
      "cd " + p +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
      "-subj /CN=TesteCA"
      " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=localhost"
      " && printf 'subjectAltName=DNS:localhost\\n' > ext"
      " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem "
      "-days 2 -extfile ext"
      ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(("(" + comandos).c_str()), 0);
  const int portaTls = teste::PortaLivre();
  BrokerMqtt broker("listener " + std::to_string(portaTls) + " 127.0.0.1\ncafile " + p +
                    "ca.pem\ncertfile " + p + "srv.pem\nkeyfile " + p + "srv.key\n");
  ASSERT_TRUE(broker.pronto);
  ASSERT_TRUE(teste::EsperarAte([&] { return BrokerMqtt::Aceita(portaTls); }));

  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "7"});
  const std::string tls = "Porta=" + std::to_string(portaTls) + "\nCertificadoCA=" + p + "ca.pem\n";
  ServicoMqtt certo(simulador.Porta(), "tls1", "Servidor=localhost\n" + tls);
  ServicoMqtt errado(simulador.Porta(), "tls2", "Servidor=127.0.0.1\n" + tls);
  ASSERT_TRUE(certo.pronto && errado.pronto);

  AssinanteMqtt painel(broker.porta, "tarvex/#");
  EXPECT_TRUE(painel.Aguardar("tarvex/tls1/peso", R"({"peso":7})", 15s)) << certo.Log();
  // A handshake the library leaves hanging is given up after the publisher's own 15 s; the reason
  // it logged is told then.
  EXPECT_TRUE(errado.AguardarLinha("TLS recusado: host name verification failed", 45s))
      << errado.Log();
  EXPECT_TRUE(painel.Em("tarvex/tls2/servico").empty());
}

TEST(MqttProcesso, ComandosSoComComandosSERespostaComOStatusDaRota) {
  BrokerMqtt broker;
  ASSERT_TRUE(broker.pronto);
  teste::SimuladorBalancaTeste balancaN({"--tcp", "0", "--modelo", "2", "--peso", "1"});
  teste::SimuladorBalancaTeste balancaS({"--tcp", "0", "--modelo", "2", "--peso", "1"});
  ServicoMqtt semComandos(balancaN.Porta(), "n", Mqtt(broker.porta));
  ServicoMqtt comComandos(balancaS.Porta(), "s", Mqtt(broker.porta, "Comandos=S\n"));
  ASSERT_TRUE(semComandos.pronto && comComandos.pronto);
  ASSERT_TRUE(semComandos.AguardarLinha("conectado") && comComandos.AguardarLinha("conectado"));

  AssinanteMqtt operador(broker.porta, "tarvex/+/resposta");
  ASSERT_TRUE(teste::EsperarAte([&] {
    operador.Publicar("tarvex/s/comando", R"({"comando": "AtivarTara"})");
    return !operador.Em("tarvex/s/resposta").empty();
  }));
  EXPECT_EQ(balancaS.AguardarRecebido("COMANDO"), "RECEBIDO COMANDO T (tara)");
  EXPECT_EQ(operador.Em("tarvex/s/resposta").front().corpo, R"({"enviado":true,"status":200})");

  operador.Esquecer();
  operador.Publicar("tarvex/s/preco", R"({"precoKg": 12.5})");
  EXPECT_TRUE(operador.Aguardar("tarvex/s/resposta", R"({"enviado":true,"status":200})"));
  EXPECT_EQ(balancaS.AguardarRecebido("PRECO 001250"),
            "RECEBIDO PRECO 001250 (12.50/kg) RESPOSTA ACK");

  // The route's refusal, with its status: the body is the route's own.
  operador.Publicar("tarvex/s/comando", R"({"comando": "Tara"})");
  std::string recusa;
  EXPECT_TRUE(teste::EsperarAte([&] {
    for (const auto& m : operador.Em("tarvex/s/resposta"))
      if (m.corpo.ends_with(R"(,"status":400})")) recusa = m.corpo;
    return !recusa.empty();
  }));
  EXPECT_TRUE(recusa.starts_with(R"({"erro":"O corpo deve ser {\"comando\": texto})")) << recusa;

  operador.Publicar("tarvex/n/comando", R"({"comando": "AtivarTara"})");
  operador.Publicar("tarvex/n/preco", R"({"precoKg": 3})");
  // The scale with Comandos=S has answered a command sent after these, so they had their time.
  operador.Esquecer();
  operador.Publicar("tarvex/s/comando", R"({"comando": "DesativarTara"})");
  EXPECT_TRUE(operador.Aguardar("tarvex/s/resposta", R"({"enviado":true,"status":200})"));
  EXPECT_TRUE(balancaN.Recebidos().empty());
  EXPECT_EQ(balancaN.AguardarRecebido("", 500ms), "");
  EXPECT_TRUE(operador.Em("tarvex/n/resposta").empty());
}

}  // namespace
}  // namespace tarvex
