#pragma once

// The scale's weights and status on an MQTT broker, beside the webhook: one subscriber of the
// hub of readings, publishing what changed under a base topic, and, when allowed, taking the
// operator routes' commands from the broker.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/configuracao.h"
#include "base/fio.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/respostas.h"

struct mosquitto;
struct mosquitto_message;

namespace tarvex {

// The base of the topics: Topico as given, else "tarvex/" + IdBalanca, else "tarvex/" + the
// instance's name. A name that would open topic levels or match as a wildcard ("/", "+", "#")
// has those characters replaced by "_".
std::string TopicoBase(const TConfigMqtt& config, const std::string& idBalanca,
                       const std::string& nomeInstancia);

// Why a topic (or its base) cannot go to a broker, or nothing: MQTT takes no control character
// (codes 0 to 31, 127, and U+0080 to U+009F), and a broker would refuse the publish.
std::optional<std::string> ProblemaNoTopico(std::string_view topico);

// A command taken from the broker and the topic it came on.
struct MensagemMqtt {
  std::string Topico;
  std::string Corpo;
};

// The answer on <base>/resposta: the route's JSON body with the route's status number added as
// "status" (the body is kept byte for byte otherwise).
std::string CorpoDaResposta(int status, const std::string& corpo);

// One connection to one broker. Its own thread publishes and runs the commands; libmosquitto's
// network thread only moves bytes and tells this one what happened, so a broker that is slow or
// away never holds up a read, an HTTP answer or the webhook. While the broker is away it keeps
// only the latest status and weight, counting the events that newer ones replaced, and tries
// again after a pause that doubles from 1 s up to 60 s.
class PublicadorMqtt {
 public:
  // Runs a command taken from <base>/preco (`preco` true) or <base>/comando with its body, and
  // gives the answer to publish; wired at start-up to the API's own handlers.
  using ExecutorComandos = std::function<RespostaApi(bool preco, const std::string& corpo)>;

  // `contexto`: the service whose log the publisher writes to.
  PublicadorMqtt(const ContextoServico& contexto, TConfigMqtt config, std::string base,
                 std::shared_ptr<CentralLeituras> central, ExecutorComandos executor);
  // Publishes "offline" on <base>/servico when connected, then disconnects and joins.
  ~PublicadorMqtt();
  PublicadorMqtt(const PublicadorMqtt&) = delete;
  PublicadorMqtt& operator=(const PublicadorMqtt&) = delete;

  const TConfigMqtt& Config() const { return config_; }
  const std::string& Base() const { return base_; }
  // The session as a person reads it: "conectando", "conectado", "sem conexão" or "parado".
  std::string Estado() const;
  // Events that a newer one replaced while the broker was away.
  std::size_t Descartados() const;

 private:
  enum class Sessao { Parada, Conectando, Conectada, Perdida };

  // The session's life, one step per state: connecting, connected, its end told, the pause
  // before the next attempt.
  void Executar();
  bool Preparar();
  Sessao AguardarConexao();
  void ManterSessao();
  void RegistrarFimDaSessao(Sessao alcancada);
  void AguardarNovaTentativa(std::chrono::milliseconds pausa);
  // A client for the next session, with the will, the credentials and the TLS settings (there is
  // none between sessions); why not, otherwise.
  std::optional<std::string> CriarCliente();
  bool IniciarSessao();
  void EncerrarSessao(bool avisarSaida);
  // Waits up to `limite` for something to do: an event, a session that is no longer `vista` (the
  // state the caller last saw, so a change just before the wait is not missed), or, in a live
  // session, a command. False once a stop was requested.
  bool Aguardar(std::chrono::milliseconds limite, Sessao vista);
  void TratarEventos();
  void TratarComandos();
  void PublicarEstado();
  void Publicar(const std::string& subtopico, const std::string& corpo);
  void EnviarAoServidor(const std::string& subtopico, const std::string& corpo, bool retido);
  void RegistrarFalha(const std::string& texto);
  std::string Endereco() const;
  std::string TextoDaFalha(int codigo);

  static void AoConectar(struct mosquitto*, void* dono, int codigo);
  static void AoDesconectar(struct mosquitto*, void* dono, int codigo);
  static void AoReceber(struct mosquitto*, void* dono, const struct mosquitto_message* mensagem);
  static void AoRegistrar(struct mosquitto*, void* dono, int nivel, const char* texto);

  const ContextoServico& contexto_;
  const TConfigMqtt config_;
  const std::string base_;
  std::shared_ptr<CentralLeituras> central_;
  const ExecutorComandos executor_;
  std::shared_ptr<Assinatura> assinatura_;
  struct mosquitto* cliente_ = nullptr;

  // The publisher's thread; what follows, up to the thread's own part, is under its lock.
  Fio fio_;
  bool haEventos_ = false;
  Sessao sessao_ = Sessao::Parada;
  int codigoConexao_ = 0;
  int codigoQueda_ = 0;
  std::string erroBiblioteca_;
  std::deque<MensagemMqtt> comandos_;
  std::size_t descartados_ = 0;

  // Only the publisher's thread touches these.
  EventoPtr ultimoStatus_;
  EventoPtr ultimoPeso_;
  bool statusPendente_ = false;
  bool pesoPendente_ = false;
  // "online" went out in this session: from then on events are published as they come.
  bool anunciada_ = false;
  std::string ultimaFalha_;
};

}  // namespace tarvex
