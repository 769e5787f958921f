/*
 * Publishes a scale's readings and the service state to an MQTT broker from a worker thread, and
 * runs commands that arrive through it. The worker started by the constructor checks the base
 * topic and CA file, subscribes to the reading hub, then loops: probe TCP, connect asynchronously,
 * wait for the connect callback, keep the session while publishing events and draining commands,
 * then tear the client down and pause. The libmosquitto callbacks only set fields under the
 * worker's lock and wake it, so session state, error codes, the command queue and the drop count
 * are all shared through that lock. Events seen while disconnected are kept as the latest weight
 * and status and sent, retained, once the next session is announced.
 */
#include "service/saidas/publicador_mqtt.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <netdb.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "base/conversoes.h"
#include "base/json_escrita.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/logger.h"

namespace tarvex {

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

// Keepalive interval, in seconds, that the client announces to the broker on every connection.
constexpr int kKeepAliveSegundos = 30;
// QoS 1 (at least once) for the will, every publish and both subscriptions.
constexpr int kQos = 1;
// Backoff between attempts starts here, doubles after each pass and goes back to it once a session
// connects.
constexpr auto kPrimeiraPausa = 1s;
constexpr auto kMaiorPausa = 60s;
// A connection that neither succeeds nor fails within this is given up and tried again.
constexpr auto kEsperaConexao = 15s;
// Bound on the plain TCP probe in Inalcancavel, applied to each resolved address in turn.
constexpr auto kEsperaTcp = 5s;
// How long a clean stop waits for "offline" and the disconnection to reach the broker.
constexpr auto kEsperaSaida = 2s;
// Commands waiting for the scale; a flood beyond this is dropped, not queued without bound.
constexpr std::size_t kMaxComandos = 16;
// Largest command payload, in bytes, that AoReceber queues; larger messages are ignored.
constexpr std::size_t kMaiorComando = 4096;

// Whether the file holds at least one PEM certificate, so a wrong path or a wrong file is told
// once, plainly, instead of as a failed handshake on every attempt.
bool CertificadoLegivel(const std::string& caminho) {
  // BIO_new_file fails for a missing or unreadable path; only the first certificate in the file is
  // parsed, and X509_free accepts null.
  BIO* arquivo = BIO_new_file(caminho.c_str(), "r");
  if (!arquivo) return false;
  X509* certificado = PEM_read_bio_X509(arquivo, nullptr, nullptr, nullptr);
  const bool legivel = certificado != nullptr;
  X509_free(certificado);
  BIO_free(arquivo);
  return legivel;
}

// Turns a nonzero connect result from AoConectar into text; 4 and 5 both point at the credentials,
// and any other value is shown as its number.
std::string MotivoDaRecusa(int codigo) {
  switch (codigo) {
    case 1:
      return "versão do protocolo não aceita";
    case 2:
      return "identificação do cliente recusada";
    case 3:
      return "servidor indisponível";
    case 4:
    case 5:
      return "usuário ou senha recusados (verifique Usuario e Senha)";
    default:
      return "código " + std::to_string(codigo);
  }
}

// Why the broker cannot be reached, or nothing when a TCP connection opens within the time.
// libmosquitto spins on a refused TLS connection until it is given up, and an unanswered one
// would hold a stop for minutes: a plain, bounded probe comes first.
std::optional<std::string> Inalcancavel(const std::string& servidor, int porta,
                                        std::chrono::milliseconds limite) {
  // AF_UNSPEC lets the name resolve to IPv4 and IPv6 addresses alike; each one is tried in order
  // until one accepts.
  addrinfo dicas{};
  dicas.ai_family = AF_UNSPEC;
  dicas.ai_socktype = SOCK_STREAM;
  addrinfo* enderecos = nullptr;
  if (getaddrinfo(servidor.c_str(), std::to_string(porta).c_str(), &dicas, &enderecos) != 0)
    return "nome do servidor não encontrado";
  std::string erro = "sem resposta do servidor";
  for (addrinfo* e = enderecos; e; e = e->ai_next) {
    // Non-blocking, so connect returns EINPROGRESS at once and the wait is bounded by poll rather
    // than by the kernel's own connect timeout.
    const int s = socket(e->ai_family, e->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    int codigo = connect(s, e->ai_addr, e->ai_addrlen) == 0 ? 0 : errno;
    // poll waits for the socket to become writable; SO_ERROR then holds the connect result, 0 on
    // success.
    if (codigo == EINPROGRESS) {
      pollfd espera{s, POLLOUT, 0};
      if (poll(&espera, 1, static_cast<int>(limite.count())) == 1) {
        socklen_t tamanho = sizeof codigo;
        getsockopt(s, SOL_SOCKET, SO_ERROR, &codigo, &tamanho);
      } else {
        // A poll result of 0 (time out) or -1 both count as no answer.
        codigo = ETIMEDOUT;
      }
    }
    // The socket is only a probe and is closed either way; libmosquitto opens its own connection.
    close(s);
    if (codigo == 0) {
      freeaddrinfo(enderecos);
      return std::nullopt;
    }
    // Only the last address's failure is kept, e.g. an IPv6 refusal followed by an IPv4 time out
    // reports "sem resposta do servidor".
    erro = codigo == ETIMEDOUT ? "sem resposta do servidor" : std::strerror(codigo);
  }
  freeaddrinfo(enderecos);
  return erro;
}

// libmosquitto is set up once per process, whichever service's publisher comes first.
void IniciarBiblioteca() {
  // Initialising a function-local static is thread-safe, so concurrent first calls still run
  // mosquitto_lib_init once.
  static const int iniciada = mosquitto_lib_init();
  (void)iniciada;
}

}  // namespace

PublicadorMqtt::PublicadorMqtt(const ContextoServico& contexto, TConfigMqtt config,
                               std::string base, std::shared_ptr<CentralLeituras> central,
                               ExecutorComandos executor)
    : contexto_(contexto),
      config_(std::move(config)),
      base_(std::move(base)),
      central_(std::move(central)),
      executor_(std::move(executor)) {
  // Everything after this, Preparar included, runs on the worker, so a bad configuration shows in
  // the log instead of failing construction.
  fio_.Iniciar([this] { Executar(); });
}

PublicadorMqtt::~PublicadorMqtt() {
  // Parar comes first so the worker is asked to stop before the client it uses is destroyed;
  // cliente_ can still hold one here, e.g. the client Preparar made when no session was ever
  // opened.
  fio_.Parar();
  if (cliente_) mosquitto_destroy(cliente_);
}

std::size_t PublicadorMqtt::Descartados() const {
  // Locked because TratarEventos increments descartados_ on the worker while other threads may
  // read it.
  auto trava = fio_.Travar();
  return descartados_;
}

std::string PublicadorMqtt::Endereco() const {
  return config_.Servidor + ":" + std::to_string(config_.Porta);
}

bool PublicadorMqtt::Preparar() {
  // "+" and "#" are MQTT wildcards and cannot stand in a topic that is published to.
  if (base_.find_first_of("+#") != std::string::npos) {
    GravarLog(contexto_,
              "MQTT: o tópico base '" + base_ +
                  "' não pode conter + nem #. MQTT desligado até a configuração ser corrigida.");
    return false;
  }
  if (auto problema = ProblemaNoTopico(base_)) {
    GravarLog(contexto_,
              "MQTT: " + *problema + ". MQTT desligado até a configuração ser corrigida.");
    return false;
  }
  // An empty CertificadoCA means plain TCP; a set one is checked once, here.
  if (!config_.CertificadoCA.empty() && !CertificadoLegivel(config_.CertificadoCA)) {
    GravarLog(contexto_,
              "MQTT: o certificado CA '" + config_.CertificadoCA +
                  "' não existe ou não é um certificado PEM. MQTT desligado até a configuração ser "
                  "corrigida.");
    return false;
  }
  IniciarBiblioteca();
  // Any refusal here ends the worker in Executar, so MQTT stays off for this object's life instead
  // of failing every attempt.
  if (auto erro = CriarCliente()) {
    GravarLog(contexto_, "MQTT: " + *erro);
    return false;
  }
  return true;
}

std::optional<std::string> PublicadorMqtt::CriarCliente() {
  // A null id with a clean session makes the library generate a client id; this is passed as the
  // user data that every callback casts back.
  cliente_ = mosquitto_new(nullptr, true, this);
  if (!cliente_) return "não foi possível criar o cliente MQTT.";
  mosquitto_int_option(cliente_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const std::string servico = base_ + "/servico";
  // Each refusal below frees the half-built client and nulls cliente_, so no session ever starts
  // with it.
  auto recusado = [this](const std::string& oque, int codigo) {
    mosquitto_destroy(cliente_);
    cliente_ = nullptr;
    return oque + " (" + mosquitto_strerror(codigo) +
           "). MQTT desligado até a configuração ser corrigida.";
  };
  // If the connection drops without a clean disconnect the broker publishes the retained 7-byte
  // "offline" on <base>/servico, mirroring the retained "online" from PublicarEstado.
  if (int codigo = mosquitto_will_set(cliente_, servico.c_str(), 7, "offline", kQos, true);
      codigo != MOSQ_ERR_SUCCESS)
    return recusado("a última vontade no tópico '" + servico + "' foi recusada", codigo);
  // An empty Senha is passed as null, so only a username is sent.
  if (!config_.Usuario.empty()) {
    if (int codigo =
            mosquitto_username_pw_set(cliente_, config_.Usuario.c_str(),
                                      config_.Senha.empty() ? nullptr : config_.Senha.c_str());
        codigo != MOSQ_ERR_SUCCESS)
      return recusado("o usuário ou a senha foram recusados pela biblioteca MQTT", codigo);
  }
  // Only a CA file is given, with no client certificate or key.
  if (!config_.CertificadoCA.empty() &&
      mosquitto_tls_set(cliente_, config_.CertificadoCA.c_str(), nullptr, nullptr, nullptr,
                        nullptr) != MOSQ_ERR_SUCCESS) {
    mosquitto_destroy(cliente_);
    cliente_ = nullptr;
    return "o certificado CA '" + config_.CertificadoCA +
           "' não pôde ser usado. MQTT desligado até a configuração ser corrigida.";
  }
  // The reconnections are this object's own; the library's would only race with them.
  mosquitto_reconnect_delay_set(cliente_, 60, 60, false);
  mosquitto_connect_callback_set(cliente_, AoConectar);
  mosquitto_disconnect_callback_set(cliente_, AoDesconectar);
  mosquitto_message_callback_set(cliente_, AoReceber);
  mosquitto_log_callback_set(cliente_, AoRegistrar);
  return std::nullopt;
}

void PublicadorMqtt::Executar() {
  if (!Preparar()) return;
  // Taken only after Preparar succeeds, so a disabled publisher never collects events.
  assinatura_ = central_->AssinarDoServico();
  // May run on any thread: it only flags haEventos_ and wakes the worker, which fetches the events
  // itself in TratarEventos.
  assinatura_->DefinirAviso([this] {
    auto trava = fio_.Travar();
    haEventos_ = true;
    fio_.Avisar();
  });
  auto pausa = std::chrono::duration_cast<std::chrono::milliseconds>(kPrimeiraPausa);
  // Each pass is one attempt: a session that cannot start, gets no answer within kEsperaConexao,
  // or is lost, is closed and followed by a pause.
  while (!fio_.ParadaSolicitada()) {
    if (IniciarSessao()) {
      const Sessao sessao = AguardarConexao();
      if (sessao == Sessao::Conectada) {
        pausa = std::chrono::duration_cast<std::chrono::milliseconds>(kPrimeiraPausa);
        ManterSessao();
      }
      // A session ended by a stop is not logged as a failure.
      if (!fio_.ParadaSolicitada()) RegistrarFimDaSessao(sessao);
    }
    // "offline" is announced only on a stop; a failed or lost session just drops its client.
    EncerrarSessao(fio_.ParadaSolicitada());
    AguardarNovaTentativa(pausa);
    // e.g. pauses of 1, 2, 4, 8, 16, 32 s, then 60 s for every later failure.
    pausa = std::min(pausa * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kMaiorPausa));
  }
  assinatura_->Cancelar();
  central_->Cancelar(assinatura_);
}

// Returns Conectada, or Perdida (refused or dropped) once a callback arrives, and Conectando when
// kEsperaConexao passes unanswered or a stop is requested first.
PublicadorMqtt::Sessao PublicadorMqtt::AguardarConexao() {
  const auto limite = Relogio::now() + kEsperaConexao;
  Sessao sessao = Sessao::Conectando;
  while (sessao == Sessao::Conectando && Relogio::now() < limite &&
         Aguardar(std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now()),
                  Sessao::Conectando)) {
    // Events are drained during the wait, so readings are recorded as pending instead of piling up
    // in the subscription.
    TratarEventos();
    auto trava = fio_.Travar();
    sessao = sessao_;
  }
  return sessao;
}

void PublicadorMqtt::ManterSessao() {
  PublicarEstado();
  // 24 h is only a long bound: events, commands, a session change or a stop wake the worker well
  // before it.
  while (Aguardar(std::chrono::hours(24), Sessao::Conectada)) {
    TratarEventos();
    TratarComandos();
    auto trava = fio_.Travar();
    if (sessao_ != Sessao::Conectada) break;
  }
  // Cleared so that from here on events are held as pending until the next session republishes
  // them.
  anunciada_ = false;
}

void PublicadorMqtt::RegistrarFimDaSessao(Sessao alcancada) {
  // The codes are copied under the lock and the line is logged without it. The reason is chosen in
  // order: a broker refusal, then a library log error, then no answer for an attempt still
  // connecting, then the disconnect code.
  auto trava = fio_.Travar();
  const bool perdida = alcancada == Sessao::Conectada;
  const int recusa = codigoConexao_;
  const int queda = codigoQueda_;
  const std::string erro = erroBiblioteca_;
  trava.unlock();
  std::string motivo = recusa != 0     ? "o servidor recusou a conexão: " + MotivoDaRecusa(recusa)
                       : !erro.empty() ? erro
                       : alcancada == Sessao::Conectando ? "sem resposta do servidor"
                                                         : TextoDaFalha(queda);
  // RegistrarFalha skips a line equal to the last one, so a broker that stays down for one reason
  // is logged once.
  RegistrarFalha(perdida ? "MQTT: conexão com o servidor " + Endereco() + " perdida - " + motivo
                         : "MQTT: falha ao conectar ao servidor " + Endereco() + " - " + motivo);
}

void PublicadorMqtt::AguardarNovaTentativa(std::chrono::milliseconds pausa) {
  const auto fim = Relogio::now() + pausa;
  // Waits with Parada as the state seen, which no callback changes, so only events or a stop wake
  // it and readings keep being recorded during the pause.
  while (Relogio::now() < fim &&
         Aguardar(std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()),
                  Sessao::Parada))
    TratarEventos();
}

bool PublicadorMqtt::IniciarSessao() {
  {
    // The previous attempt's codes are cleared before any callback of this one can set them.
    auto trava = fio_.Travar();
    sessao_ = Sessao::Conectando;
    codigoConexao_ = 0;
    codigoQueda_ = 0;
    erroBiblioteca_.clear();
  }
  // On failure the state is Parada, so the EncerrarSessao that follows does nothing.
  if (auto erro = Inalcancavel(config_.Servidor, config_.Porta, kEsperaTcp)) {
    RegistrarFalha("MQTT: falha ao conectar ao servidor " + Endereco() + " - " + *erro);
    auto trava = fio_.Travar();
    sessao_ = Sessao::Parada;
    return false;
  }
  // EncerrarSessao destroys each session's client, so every attempt after the first builds a new
  // one; the first uses the client Preparar made.
  if (auto erro = cliente_ ? std::nullopt : CriarCliente()) {
    RegistrarFalha("MQTT: " + *erro);
    auto trava = fio_.Travar();
    sessao_ = Sessao::Parada;
    return false;
  }
  int codigo = mosquitto_connect_async(cliente_, config_.Servidor.c_str(), config_.Porta,
                                       kKeepAliveSegundos);
  // loop_start runs the library's network thread, which completes the connection and invokes
  // AoConectar and AoDesconectar.
  if (codigo == MOSQ_ERR_SUCCESS) codigo = mosquitto_loop_start(cliente_);
  if (codigo == MOSQ_ERR_SUCCESS) return true;
  std::string motivo = TextoDaFalha(codigo);
  {
    auto trava = fio_.Travar();
    // A line the library logged during the call is more specific than the return code and replaces
    // it.
    if (!erroBiblioteca_.empty()) motivo = erroBiblioteca_;
    sessao_ = Sessao::Parada;
  }
  RegistrarFalha("MQTT: falha ao conectar ao servidor " + Endereco() + " - " + motivo);
  return false;
}

void PublicadorMqtt::EncerrarSessao(bool avisarSaida) {
  bool ativa;
  {
    auto trava = fio_.Travar();
    ativa = sessao_ != Sessao::Parada;
    // "offline" can only be sent on a connected session; in any other state the flag is dropped.
    avisarSaida = avisarSaida && sessao_ == Sessao::Conectada;
  }
  if (!ativa) return;
  // Executar asks for this only on a stop, so the wait must still run while a stop is requested;
  // it lasts until AoDesconectar moves the state off Conectada, or kEsperaSaida.
  if (avisarSaida) {
    Publicar("servico", "offline");
    mosquitto_disconnect(cliente_);
    auto trava = fio_.Travar();
    fio_.AguardarMesmoParando(trava, kEsperaSaida, [this] { return sessao_ != Sessao::Conectada; });
  } else {
    mosquitto_disconnect(cliente_);
  }
  // true makes the network thread end without waiting for it to notice the disconnection.
  mosquitto_loop_stop(cliente_, true);
  // The next session gets a client of its own: this one would send its unacknowledged messages
  // again on the next connection, stale weights among or after the current state.
  mosquitto_destroy(cliente_);
  cliente_ = nullptr;
  auto trava = fio_.Travar();
  // Set after the network thread is stopped; AoConectar and AoDesconectar ignore a Parada state in
  // any case.
  sessao_ = Sessao::Parada;
}

// Returns false only when a stop was requested. It wakes on new events, on any change from the
// state the caller last saw, or on queued commands in a connected session; haEventos_ is reset on
// each return, so one notice wakes the worker once.
bool PublicadorMqtt::Aguardar(std::chrono::milliseconds limite, Sessao vista) {
  auto trava = fio_.Travar();
  fio_.AguardarPor(trava, limite, [&] {
    return haEventos_ || sessao_ != vista || (vista == Sessao::Conectada && !comandos_.empty());
  });
  haEventos_ = false;
  return !fio_.ParadaSolicitada();
}

void PublicadorMqtt::TratarEventos() {
  // While "online" has not been sent, events are only kept as the latest value instead of being
  // published.
  const bool conectado = anunciada_;
  // Retirar is called again until it returns nothing, so events that arrive while publishing are
  // handled in the same call.
  for (auto eventos = assinatura_->Retirar(); !eventos.empty(); eventos = assinatura_->Retirar()) {
    for (const EventoPtr& evento : eventos) {
      // A retained topic already holds that state; a dashboard needs no heartbeat of it.
      if (evento->Renovacao) continue;
      const bool peso = evento->Tipo == TipoEvento::Peso;
      (peso ? ultimoPeso_ : ultimoStatus_) = evento;
      if (conectado) {
        Publicar(peso ? "peso" : "status", evento->Dados);
        continue;
      }
      bool& pendente = peso ? pesoPendente_ : statusPendente_;
      // Replacing a value still pending counts as a drop, e.g. three weights while offline leave
      // one pending and add 2 to descartados_.
      if (pendente) {
        auto trava = fio_.Travar();
        ++descartados_;
      }
      pendente = true;
    }
  }
}

void PublicadorMqtt::PublicarEstado() {
  const std::size_t descartados = Descartados();
  GravarLog(contexto_,
            "MQTT: conectado ao servidor " + Endereco() + ", tópico base " + base_ +
                (descartados > 0 ? " (" + std::to_string(descartados) +
                                       " eventos substituídos enquanto o servidor esteve fora)"
                                 : ""));
  // Cleared so a later failure is logged even if it repeats the one logged before this session.
  ultimaFalha_.clear();
  Publicar("servico", "online");
  anunciada_ = true;
  // Subscriptions are made again on every session because each session has a new clean-session
  // client.
  if (config_.Comandos) {
    for (const char* subtopico : {"/comando", "/preco"}) {
      const std::string topico = base_ + subtopico;
      mosquitto_subscribe(cliente_, nullptr, topico.c_str(), kQos);
    }
  }
  // Draining first makes the republished weight and status the newest known; with anunciada_
  // already true, these events publish directly.
  TratarEventos();
  // Sent whether pending or not, so each session begins by restating the latest known state.
  if (ultimoStatus_) Publicar("status", ultimoStatus_->Dados);
  if (ultimoPeso_) Publicar("peso", ultimoPeso_->Dados);
  statusPendente_ = pesoPendente_ = false;
}

void PublicadorMqtt::TratarComandos() {
  for (;;) {
    MensagemMqtt mensagem;
    {
      // One command is taken per pass and run with the lock released, so AoReceber can keep
      // queuing, up to kMaxComandos, while the scale works.
      auto trava = fio_.Travar();
      if (comandos_.empty()) return;
      mensagem = std::move(comandos_.front());
      comandos_.pop_front();
    }
    RespostaApi resposta;
    try {
      // The first argument tells the executor whether the message came on <base>/preco rather than
      // on <base>/comando.
      resposta = executor_(mensagem.Topico == base_ + "/preco", mensagem.Corpo);
    } catch (const std::exception& erro) {
      // An exception becomes a 500 JSON reply, so a failing command still gets an answer.
      resposta = {500, "application/json",
                  ObjetoJson().Texto("erro", erro.what()).Escrever(FormaJson::ApiEscapada)};
    }
    // Replies go to <base>/resposta, not retained, with the status merged into the JSON body.
    EnviarAoServidor("resposta", CorpoDaResposta(resposta.status, resposta.corpo), false);
    // Events that came while the scale was busy go out before the next command.
    TratarEventos();
  }
}

void PublicadorMqtt::Publicar(const std::string& subtopico, const std::string& corpo) {
  EnviarAoServidor(subtopico, corpo, true);
}

// A refused publish is told once, not at every weight, until a session is announced again. A
// connection that went away is told by the session's own line.
void PublicadorMqtt::EnviarAoServidor(const std::string& subtopico, const std::string& corpo,
                                      bool retido) {
  const std::string topico = base_ + "/" + subtopico;
  const int codigo = mosquitto_publish(cliente_, nullptr, topico.c_str(),
                                       static_cast<int>(corpo.size()), corpo.data(), kQos, retido);
  if (codigo != MOSQ_ERR_SUCCESS && codigo != MOSQ_ERR_NO_CONN && codigo != MOSQ_ERR_CONN_LOST)
    RegistrarFalha("MQTT: falha ao publicar sob o tópico base " + base_ + " - " +
                   TextoDaFalha(codigo));
}

void PublicadorMqtt::RegistrarFalha(const std::string& texto) {
  // Only consecutive repeats are skipped: failures A, B, A are all logged.
  if (texto == ultimaFalha_) return;
  ultimaFalha_ = texto;
  GravarLog(contexto_, texto);
}

std::string PublicadorMqtt::TextoDaFalha(int codigo) {
  switch (codigo) {
    // The library left the cause in errno, so it is read here before other calls can change it.
    case MOSQ_ERR_ERRNO:
      return std::strerror(errno);
    case MOSQ_ERR_EAI:
      return "nome do servidor não encontrado";
    case MOSQ_ERR_CONN_LOST:
      return "conexão perdida";
    case MOSQ_ERR_KEEPALIVE:
      return "o servidor deixou de responder";
    case MOSQ_ERR_TLS:
      return "falha de TLS (verifique CertificadoCA e o nome do servidor)";
    default:
      return mosquitto_strerror(codigo);
  }
}

std::string PublicadorMqtt::Estado() const {
  auto trava = fio_.Travar();
  // Locked because the callbacks change sessao_ from the network thread; Parada reads as "parado".
  switch (sessao_) {
    case Sessao::Conectando:
      return "conectando";
    case Sessao::Conectada:
      return "conectado";
    case Sessao::Perdida:
      return "sem conexão";
    case Sessao::Parada:
      break;
  }
  return "parado";
}

void PublicadorMqtt::AoConectar(struct mosquitto*, void* dono, int codigo) {
  auto* self = static_cast<PublicadorMqtt*>(dono);
  auto trava = self->fio_.Travar();
  // Only an attempt in progress takes the result, so a late callback after a time out or teardown
  // is ignored; a nonzero code is kept for MotivoDaRecusa.
  if (self->sessao_ != Sessao::Conectando) return;
  self->codigoConexao_ = codigo;
  self->sessao_ = codigo == 0 ? Sessao::Conectada : Sessao::Perdida;
  self->fio_.Avisar();
}

void PublicadorMqtt::AoDesconectar(struct mosquitto*, void* dono, int codigo) {
  auto* self = static_cast<PublicadorMqtt*>(dono);
  auto trava = self->fio_.Travar();
  // Ignored once EncerrarSessao has set Parada; otherwise a drop, whether still connecting or
  // connected, marks the session lost and keeps the reason code.
  if (self->sessao_ != Sessao::Conectando && self->sessao_ != Sessao::Conectada) return;
  self->codigoQueda_ = codigo;
  self->sessao_ = Sessao::Perdida;
  self->fio_.Avisar();
}

void PublicadorMqtt::AoReceber(struct mosquitto*, void* dono,
                               const struct mosquitto_message* mensagem) {
  auto* self = static_cast<PublicadorMqtt*>(dono);
  // Messages with no topic, or with a negative or too large payload, are dropped before anything
  // is copied.
  if (!mensagem->topic || mensagem->payloadlen < 0 ||
      static_cast<std::size_t>(mensagem->payloadlen) > kMaiorComando)
    return;
  MensagemMqtt recebida{mensagem->topic, {}};
  // A null payload leaves Corpo empty.
  if (mensagem->payload)
    recebida.Corpo.assign(static_cast<const char*>(mensagem->payload),
                          static_cast<std::size_t>(mensagem->payloadlen));
  auto trava = self->fio_.Travar();
  // A full queue drops the new message silently, with no reply.
  if (self->comandos_.size() >= kMaxComandos) return;
  self->comandos_.push_back(std::move(recebida));
  self->fio_.Avisar();
}

// The library tells why a TLS handshake failed only through its log.
void PublicadorMqtt::AoRegistrar(struct mosquitto*, void* dono, int nivel, const char* texto) {
  // Only error-level lines are kept, with any leading "Error: " (7 characters) removed.
  if (!(nivel & MOSQ_LOG_ERR) || !texto) return;
  std::string_view linha = texto;
  if (linha.starts_with("Error: ")) linha.remove_prefix(7);
  auto* self = static_cast<PublicadorMqtt*>(dono);
  auto trava = self->fio_.Travar();
  // The first error of an attempt wins, and IniciarSessao clears it before each attempt; when a CA
  // file is set it is shown as a TLS refusal.
  if (self->erroBiblioteca_.empty())
    self->erroBiblioteca_ =
        (self->config_.CertificadoCA.empty() ? "" : "TLS recusado: ") + std::string(linha);
}

}  // namespace tarvex
