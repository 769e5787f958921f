/*
 * Runs the service's one scale: it opens the TTvxBAL component from ConfigBalanca, reads weights
 * through a single retry loop shaped by a PoliticaLeitura, and sends prices and operator commands.
 * Each public entry point takes FTroca, a lock that LerLeitura can wait on for a limited time, and
 * then calls a *Travado variant, which expects the lock to be held. Connection status goes to
 * ConfigBalanca and the hub through DefinirStatus. Messages for the webhook are gathered in Avisos
 * and sent only after the lock is released. Reads end in ConcluirLeitura, which publishes the
 * result, records occupancy or closes a scale that gave nothing, and puts the component's
 * monitoring back.
 */
#include "service/balanca/balanca.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "base/conversoes.h"
#include "base/regional.h"
#include "scale/conversoes_balanca.h"
#include "scale/esperas.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/metricas.h"
#include "service/nucleo/textos.h"

namespace tarvex {

namespace {

const char* const kConectado = "Conectado";
const char* const kDesconectado = "Desconectado";

// A zero or negative interval skips the sleep, so IntervaloTentativasLeitura=0 means retries come
// back to back.
void Dormir(int milissegundos) {
  if (milissegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// The status is written into the shared settings before it is published, so readers of
// ConfigBalanca and the hub's subscribers see the same value.
void DefinirStatus(ContextoServico& contexto, const char* status) {
  contexto.ConfigBalanca.Alterar([&](TConfigBalanca& b) { b.Status = status; });
  PublicarStatus(contexto, status);
}

// Three decimals in the current regional format: 12.5 is logged as 12.500 or 12,500, depending on
// the decimal separator.
std::string Peso3(double peso) {
  return FormatarNumero(peso, 3, RegionalAtual());
}

// "Tentativa N: " + texto, as the read's log lines number their attempts.
std::string Tentativa(int tentativa, const std::string& texto) {
  return "Tentativa " + std::to_string(tentativa) + ": " + texto;
}

// The match is made on the upper-cased text, so the case of the driver's message does not matter.
// The first match wins: an error naming both communication and access denied gets the
// communication text.
std::string MensagemDeErroAoConectar(const std::string& erro) {
  std::string maiusculo = Maiusculas(erro);
  if (maiusculo.find("COMMUNICATION") != std::string::npos)
    return "Falha na comunicação com a balança. Verifique se a porta de comunicação está "
           "ativa/livre: " +
           erro;
  if (maiusculo.find("ACCESS DENIED") != std::string::npos)
    return "Erro de acesso à balança: Verifique permissões e conexões. Detalhes: " + erro;
  return "Erro ao conectar à balança: " + erro;
}

// Keeps LeituraEmAndamento up while any weight request is running or waiting for the scale.
class LeituraEmCurso {
 public:
  // The counter lets overlapping reads share the flag. The first reader in (counter 0→1) raises
  // it, a second (1→2) leaves it alone, and only the destructor that brings the counter back to 0
  // lowers it.
  LeituraEmCurso(std::atomic<int>& contador, std::atomic<bool>& emAndamento)
      : contador_(contador), emAndamento_(emAndamento) {
    if (++contador_ == 1) emAndamento_ = true;
  }
  ~LeituraEmCurso() {
    if (--contador_ == 0) emAndamento_ = false;
  }
  LeituraEmCurso(const LeituraEmCurso&) = delete;
  LeituraEmCurso& operator=(const LeituraEmCurso&) = delete;

 private:
  std::atomic<int>& contador_;
  std::atomic<bool>& emAndamento_;
};

// A missing reading (a closed scale under exigeBalancaAberta, or a tolerated miss) becomes
// kSemLeitura for the callers that return a plain double.
double PesoLido(const std::optional<Leitura>& lida) {
  return lida ? lida->Peso : kSemLeitura;
}

}  // namespace

// mutex_ is held only while ocupada_ is checked and set, not for the whole exchange. The holder of
// the scale therefore keeps only the flag, and waiters sleep on livre_.
void TravaComPrazo::lock() {
  std::unique_lock trava(mutex_);
  livre_.wait(trava, [this] { return !ocupada_; });
  ocupada_ = true;
}

// The notify comes after mutex_ is released, so the woken waiter does not block again on it. One
// waiter is enough, since only one can take the flag.
void TravaComPrazo::unlock() {
  {
    std::lock_guard trava(mutex_);
    ocupada_ = false;
  }
  livre_.notify_one();
}

// The predicate form rechecks ocupada_ after spurious wakeups. False means the flag was still
// taken when `espera` ran out; the flag is not touched in that case.
bool TravaComPrazo::try_lock_for(std::chrono::milliseconds espera) {
  std::unique_lock trava(mutex_);
  if (!livre_.wait_for(trava, espera, [this] { return !ocupada_; })) return false;
  ocupada_ = true;
  return true;
}

// The constructor tries to open the scale at once, with a check read and a notice for the webhook.
// If that fails, the object is still built and the status is left as Desconectado.
TBalancaService::TBalancaService(ContextoServico& contexto, SaidasDaBalanca saidas)
    : contexto_(contexto), FSaidas(std::move(saidas)), FBalanca(std::make_unique<TTvxBAL>()) {
  ConectarBalanca({.ConsisteConexao = true, .avisaAPI = true});
}

// FEncerrando is raised before closing. AoLerPeso, which may be running on the component's timer
// thread, then returns without publishing or trying to reconnect.
TBalancaService::~TBalancaService() {
  FEncerrando = true;
  DesconectarBalanca();
}

// With no AvisarStatus wired, the messages are simply dropped.
void TBalancaService::EnviarAvisos(const Avisos& avisos) const {
  if (!FSaidas.AvisarStatus) return;
  for (const auto& mensagem : avisos) FSaidas.AvisarStatus(mensagem);
}

void TBalancaService::Pausar() const {
  Dormir(contexto_.ConfigBalanca.Copia().IntervaloTentativasLeitura);
}

// The predicate never becomes true, so the wait ends only after the interval or as soon as a stop
// is requested; a stop requested beforehand returns at once. The local mutex exists only because
// the wait needs one.
void TBalancaService::Pausar(const std::stop_token& desistencia) const {
  std::mutex mutex;
  std::condition_variable_any sinal;
  std::unique_lock trava(mutex);
  sinal.wait_for(
      trava, desistencia,
      std::chrono::milliseconds(contexto_.ConfigBalanca.Copia().IntervaloTentativasLeitura),
      [] { return false; });
}

// The Avisos are filled under the lock and sent after its scope closes, so a slow webhook never
// holds the scale.
bool TBalancaService::ConectarBalanca(const OpcoesConexao& opcoes) {
  Avisos avisos;
  bool conectado;
  {
    std::lock_guard trava(FTroca);
    conectado = ConectarTravado(opcoes, avisos);
  }
  EnviarAvisos(avisos);
  return conectado;
}

// An open scale counts as connected unless Reconecta is set. A model of 0 or less, or an empty
// port, returns false without any log line or status change. The check read runs LerTravado, whose
// own ConectarTravado finds the scale open. If the check read gives no reading, ConcluirLeitura
// closes the scale, so RegistrarConexao then reports the failure.
bool TBalancaService::ConectarTravado(const OpcoesConexao& opcoes, Avisos& avisos) {
  if (FBalanca->Ativo()) {
    if (!opcoes.Reconecta) return true;
    DesconectarTravado();
  }
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  if (config.Modelo <= 0 || config.Porta.empty()) return false;
  try {
    PrepararComponente(config);
    FBalanca->Ativar();
    if (opcoes.ConsisteConexao) LerPesoTravado("TBalancaService", true, {});
    return RegistrarConexao(opcoes, avisos);
  } catch (const std::exception& erro) {
    RegistrarFalhaAoAbrir(erro.what(), opcoes, avisos);
    return false;
  }
}

// Any exception here, for example an unknown model ordinal, reaches ConectarTravado's catch. With
// the manual monitor on, the component's own monitoring is forced off, whatever [Balanca] says.
// The event is set last because it depends on the monitoring flag set just above.
void TBalancaService::PrepararComponente(const TConfigBalanca& config) {
  auto modelo = ModeloDoOrdinal(config.Modelo);
  if (!modelo) throw ErroBalanca("Modelo de balança inválido: " + std::to_string(config.Modelo));
  FBalanca->Modelo(*modelo);
  TTvxDevice& device = FBalanca->Device();
  device.HandShake(static_cast<TTvxHandShake>(config.HandShake));
  device.Parity(static_cast<TTvxSerialParity>(config.Parity));
  device.Stop(static_cast<TTvxSerialStop>(config.StopBits));
  device.Data(config.DataBits);
  device.Baud(config.BaudRate);
  FBalanca->Porta(config.Porta);
  FBalanca->MonitorarBalanca(
      contexto_.ConfigService.Copia().MonitorarBalancaManual ? false : config.MonitorarBalanca);
  FBalanca->Intervalo(config.IntervaloMonitorarMs);
  FBalanca->LeituraRapida(config.LeituraRapida);
  AtualizarNomeLogTravado();
  ConfigurarEventoLePeso();
}

// Success or failure is decided by Ativo() after the check read, not by the outcome of Ativar. A
// success is always logged; ignoraLogErro hides only failures.
bool TBalancaService::RegistrarConexao(const OpcoesConexao& opcoes, Avisos& avisos) {
  const std::string porta = FBalanca->Porta();
  if (FBalanca->Ativo()) {
    std::string mensagem = "BALANÇA: Serviço conectado com a porta: " + porta +
                           ". Porta onde a balança está configurada!";
    GravarLog(contexto_, mensagem);
    DefinirStatus(contexto_, kConectado);
    contexto_.MetricasDoServico.ContarConexao(true);
    if (opcoes.avisaAPI) avisos.push_back(mensagem);
    return true;
  }
  std::string mensagem = "Erro ao conectar à balança com a porta: " + porta +
                         ". Verifique se a balança está ligada e conectada com o computador! - "
                         "Serviço está tentando reconectar com a balança...";
  DefinirStatus(contexto_, kDesconectado);
  contexto_.MetricasDoServico.ContarConexao(false);
  if (opcoes.avisaAPI) avisos.push_back(mensagem);
  if (!opcoes.ignoraLogErro) GravarLog(contexto_, mensagem);
  return false;
}

void TBalancaService::RegistrarFalhaAoAbrir(const std::string& erro, const OpcoesConexao& opcoes,
                                            Avisos& avisos) {
  // The scale did not open: whoever asks (the API, the webhook) is told so, rather than keep an
  // empty or stale status.
  DefinirStatus(contexto_, kDesconectado);
  contexto_.MetricasDoServico.ContarConexao(false);
  if (opcoes.ignoraLogErro) return;
  std::string mensagem = MensagemDeErroAoConectar(erro);
  GravarLog(contexto_, mensagem);
  if (opcoes.avisaAPI) avisos.push_back(mensagem);
}

bool TBalancaService::DesconectarBalanca() {
  std::lock_guard trava(FTroca);
  return DesconectarTravado();
}

// The status is set to Desconectado even when the scale was already closed. The return value tells
// whether anything was actually closed.
bool TBalancaService::DesconectarTravado() {
  DefinirStatus(contexto_, kDesconectado);
  if (!FBalanca->Ativo()) return false;
  FBalanca->Desativar();
  return true;
}

bool TBalancaService::BalancaAtivo() {
  return FBalanca->Ativo();
}

void TBalancaService::AtualizarNomeLog() {
  std::lock_guard trava(FTroca);
  AtualizarNomeLogTravado();
}

// One file per day: DirLogs + yyyymmdd + "_Balanca.log". The date is taken only here, so the file
// changes on a reconnect or an AtualizarNomeLog call, not at midnight. An empty name turns the
// component's text log off.
void TBalancaService::AtualizarNomeLogTravado() {
  if (!contexto_.ConfigBalanca.Copia().AtivarLogTxt) {
    FBalanca->ArqLOG("");
    return;
  }
  FBalanca->ArqLOG(contexto_.DirLogs + FormatarDataHora("yyyymmdd", Agora(), RegionalAtual()) +
                   "_Balanca.log");
}

// The callback captures `this`, which is why FBalanca is declared last and destroyed first.
void TBalancaService::ConfigurarEventoLePeso() {
  if (FBalanca->MonitorarBalanca())
    FBalanca->OnLePeso(
        [this](double peso, const std::string& resposta) { AoLerPeso(peso, resposta); });
  else
    FBalanca->OnLePeso(nullptr);
}

// LeituraEmCurso is created before the lock, so LeituraEmAndamento is up while the read waits its
// turn. A stop requested during that wait returns kSemLeitura without touching the scale, the
// status or the hub.
double TBalancaService::LerPeso(const std::string& ClassNameGet, bool IgnoredLog,
                                std::stop_token desistencia) {
  LeituraEmCurso leitura(FLeiturasEmCurso, contexto_.LeituraEmAndamento);
  std::lock_guard trava(FTroca);
  if (desistencia.stop_requested()) return kSemLeitura;
  return LerPesoTravado(ClassNameGet, IgnoredLog, desistencia);
}

TBalancaService::PesoComTroca TBalancaService::LerPesoComTroca(std::stop_token desistencia) {
  LeituraEmCurso leitura(FLeiturasEmCurso, contexto_.LeituraEmAndamento);
  std::lock_guard trava(FTroca);
  if (desistencia.stop_requested()) return {kSemLeitura, {}, {}};
  const double peso = LerPesoTravado("TPesoController", true, desistencia);
  return {peso, FBalanca->UltimaRequisicao(), FBalanca->UltimaResposta()};
}

// IgnoredLog logs nothing; otherwise every attempt and the outcome are logged.
double TBalancaService::LerPesoTravado(const std::string& ClassNameGet, bool IgnoredLog,
                                       const std::stop_token& desistencia) {
  const PoliticaLeitura pedido{
      .classe = ClassNameGet,
      .relato = IgnoredLog ? RelatoLeitura::Nenhum : RelatoLeitura::Completo,
  };
  return PesoLido(LerTravado(pedido, desistencia));
}

// If the lock cannot be had within `espera`, nothing is read. The policy keeps the default
// abreBalanca, so a closed scale is opened for this single attempt.
std::optional<Leitura> TBalancaService::LerLeitura(std::chrono::milliseconds espera) {
  LeituraEmCurso leitura(FLeiturasEmCurso, contexto_.LeituraEmAndamento);
  std::unique_lock trava(FTroca, std::defer_lock);
  if (!trava.try_lock_for(espera)) return std::nullopt;
  return LerTravado({.tentativaUnica = true, .pausaAposFalha = false});
}

std::optional<Leitura> TBalancaService::LerTravado(const PoliticaLeitura& politica,
                                                   const std::stop_token& desistencia) {
  // Returning before SuspenderMonitoramento leaves the component's monitoring as it was.
  if (politica.exigeBalancaAberta && !FBalanca->Ativo()) return std::nullopt;
  auto log = [&](RelatoLeitura nivel, const std::string& texto) {
    if (politica.relato >= nivel) GravarLog(contexto_, texto);
  };
  // `monitorava` remembers the state the monitoring was in, so ConcluirLeitura can restore it
  // rather than switch it on.
  const bool monitorava = politica.suspendeMonitoramento && SuspenderMonitoramento();
  // The settings are copied once, so a save during the read does not change the attempt count or
  // the timeouts halfway.
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  // With QtdTentativasLeituraErro at 0 or less, the loop never runs: the result is kSemLeitura,
  // and ConcluirLeitura closes the scale.
  const int tentativas = politica.tentativaUnica ? 1 : config.QtdTentativasLeituraErro;
  double resultado = kSemLeitura;
  bool lido = false;
  for (int tentativa = 1; tentativa <= tentativas; ++tentativa) {
    if (desistencia.stop_requested()) break;
    bool esperou = false;
    std::string depoisDaPausa;
    try {
      Avisos semAvisos;
      // Empty options: no reconnect, no check read and no webhook notice, because this opening
      // happens inside a read.
      if (politica.abreBalanca && !ConectarTravado({}, semAvisos)) {
        log(RelatoLeitura::Completo,
            politica.classe + " - " + Tentativa(tentativa, "Falha ao conectar à balança."));
      } else {
        resultado = LerDaBalanca(config.TimeOutLePeso);
        // Only an exact 0 goes through confirmation, and only when CompararPesoAnterior is off.
        if (politica.confirmaZero && !config.CompararPesoAnterior && resultado == 0)
          resultado = ConfirmarZero(config, esperou);
        if (LeituraValida(resultado)) {
          log(RelatoLeitura::Completo, politica.classe + " - Peso recebido: " + Peso3(resultado));
          lido = true;
          break;
        }
        // An invalid result is a status code, so its integer value picks the status text. It is
        // logged after the pause, so the log line marks when the retry actually starts.
        depoisDaPausa = TextoStatusPeso(static_cast<int>(resultado), contexto_.NomeServico) +
                        " - " + Tentativa(tentativa, "Peso inválido, tentando novamente...");
      }
    } catch (const std::exception& erro) {
      log(RelatoLeitura::Erros,
          politica.classe + " - " +
              Tentativa(tentativa, "Erro ao ler peso: " + std::string(erro.what())));
      // Resetting the result keeps a partial value from a failed attempt from being reported as
      // the reading.
      resultado = kSemLeitura;
    }
    // The pause also follows the last attempt. With 3 attempts that all fail, there are three
    // pauses and then the maximum-attempts line. ConfirmarZero's own wait replaces the pause.
    if (politica.pausaAposFalha && !esperou) Pausar(desistencia);
    if (!depoisDaPausa.empty()) log(RelatoLeitura::Completo, depoisDaPausa);
  }
  if (!lido)
    log(RelatoLeitura::Completo,
        politica.classe + " - Erro: Número máximo de tentativas atingido. Falha ao obter o peso.");
  return ConcluirLeitura(politica, config, resultado, monitorava);
}

// An empty or blank CaracterTerminator skips the terminator check; only the low byte of
// CharCaracterTerminator is compared. With QtdConsistirPesoZeroMonitor=2, two more reads must give
// the same raw answer, and the last one is returned. With 0, the zero is returned at once.
double TBalancaService::ConfirmarZero(const TConfigBalanca& config, bool& esperou) {
  const bool verificaTerminador = !Aparar(config.CaracterTerminator).empty();
  const char terminador = static_cast<char>(config.CharCaracterTerminator & 0xFF);
  if (verificaTerminador && FBalanca->UltimaResposta().find(terminador) == std::string::npos) {
    AvisarZeroSemTerminador(config.CaracterTerminator);
    Esperar(esperas::kConfirmacaoZero);
    esperou = true;
    return kPesoInstavel;
  }
  double resultado = 0;
  for (int i = 0; i < config.QtdConsistirPesoZeroMonitor; ++i) {
    const std::string anterior = FBalanca->UltimaResposta();
    Esperar(esperas::kConfirmacaoZero);
    resultado = LerDaBalanca(config.TimeOutLePeso);
    if (FBalanca->UltimaResposta() != anterior) return kPesoInstavel;
  }
  return resultado;
}

// Both the flag and the callback are cleared, so AoLerPeso cannot run in the middle of the read.
bool TBalancaService::SuspenderMonitoramento() {
  const bool monitorava = FBalanca->MonitorarBalanca();
  FBalanca->MonitorarBalanca(false);
  FBalanca->OnLePeso(nullptr);
  return monitorava;
}

// With QtdTentativasLeituraErro=3 on the live stream, the first miss makes FFalhasEventos 1 and
// the second makes it 2, and both are tolerated with nothing returned. The third makes it 3, which
// is not below 3: the counter resets, kSemLeitura is published and the scale is closed. A real
// reading also resets the counter, and the counter is only incremented on a miss.
std::optional<Leitura> TBalancaService::ConcluirLeitura(const PoliticaLeitura& politica,
                                                        const TConfigBalanca& config,
                                                        double resultado, bool monitorava) {
  std::optional<Leitura> lida;
  // One missed answer is not a lost scale: as many as a weight request would try in a row
  // before the scale is closed and the watchdog reopens it.
  const bool faltaTolerada = politica.toleraFalhasSeguidas && resultado == kSemLeitura &&
                             ++FFalhasEventos < config.QtdTentativasLeituraErro;
  if (!faltaTolerada) {
    if (politica.toleraFalhasSeguidas) FFalhasEventos = 0;
    lida = PublicarPeso(contexto_, resultado);
    if (resultado == kSemLeitura)
      DesconectarTravado();
    else if (politica.registraOcupacao)
      RegistrarOcupacao(contexto_, resultado);
  }
  // The monitoring is restored even after a tolerated miss or a failed read, so a read never
  // leaves it off.
  if (politica.suspendeMonitoramento) {
    FBalanca->MonitorarBalanca(monitorava);
    ConfigurarEventoLePeso();
  }
  return lida;
}

// Both paths count the duration, so the metrics see failed requests too. The exception itself is
// rethrown for LerTravado's catch.
double TBalancaService::LerDaBalanca(int MillisecTimeOut) {
  const auto inicio = std::chrono::steady_clock::now();
  double peso = kSemLeitura;
  try {
    peso = FBalanca->LePeso(MillisecTimeOut);
  } catch (...) {
    // Counted as the no-reading code, which is what the callers make of an error.
    contexto_.MetricasDoServico.ContarLeitura(kSemLeitura,
                                              std::chrono::steady_clock::now() - inicio);
    throw;
  }
  contexto_.MetricasDoServico.ContarLeitura(peso, std::chrono::steady_clock::now() - inicio);
  return peso;
}

// The last character is written as "#" plus its decimal code, for example "#10" for a line feed,
// or as "nenhum" for an empty answer. The terminator and that character together form the key, so
// the line is logged again only when the pair changes.
void TBalancaService::AvisarZeroSemTerminador(const std::string& terminadorConfigurado) {
  contexto_.MetricasDoServico.ContarZeroSemTerminador();
  const std::string& resposta = FBalanca->UltimaResposta();
  const std::string ultimo =
      resposta.empty() ? "nenhum"
                       : "#" + std::to_string(static_cast<unsigned char>(resposta.back()));
  const std::string aviso = terminadorConfigurado + " " + ultimo;
  if (aviso == FZeroSemTerminadorAvisado) return;
  FZeroSemTerminadorAvisado = aviso;
  GravarLog(contexto_,
            "BALANÇA: Zero não confirmado: a resposta da balança termina com o caractere " +
                ultimo + ", não com o CaracterTerminator " + terminadorConfigurado +
                ". Sem ele o monitor não envia \"livre\": ajuste CaracterTerminator=" + ultimo +
                " em [Balanca]");
}

// The manual monitor keeps the retries and pauses, but never opens the scale, never touches the
// component's monitoring and records no occupancy. Zeros must be confirmed, and only errors reach
// the log.
double TBalancaService::LerPesoMonitora(const std::string& ClassNameGet, bool IgnoredLog) {
  std::lock_guard trava(FTroca);
  // The manual monitor reads the scale the watchdog keeps open, and its occupancy is the one
  // it announces.
  const PoliticaLeitura monitor{
      .classe = ClassNameGet + " - LerPesoMonitora",
      .relato = IgnoredLog ? RelatoLeitura::Nenhum : RelatoLeitura::Erros,
      .abreBalanca = false,
      .suspendeMonitoramento = false,
      .confirmaZero = true,
      .registraOcupacao = false,
  };
  return PesoLido(LerTravado(monitor));
}

// A closed scale and a tolerated miss both return nothing. Only the third miss in a row (with
// QtdTentativasLeituraErro=3) returns kSemLeitura.
std::optional<double> TBalancaService::LerPesoEventos() {
  std::lock_guard trava(FTroca);
  const PoliticaLeitura fluxo{
      .tentativaUnica = true,
      .abreBalanca = false,
      .exigeBalancaAberta = true,
      .suspendeMonitoramento = false,
      .pausaAposFalha = false,
      .toleraFalhasSeguidas = true,
  };
  const auto lida = LerTravado(fluxo);
  if (!lida) return std::nullopt;
  return lida->Peso;
}

// This runs on the component's thread and does not take FTroca to publish. It takes the lock only
// to recover from an answer containing "ERRO": close, pause, reopen. Each weight reaches the hub.
// The webhook hears it only while the component monitors, the manual monitor is off, and the
// weight is strictly above PesoMinimoEnvioKG.
void TBalancaService::AoLerPeso(double Peso, const std::string& Resposta) {
  if (FEncerrando) return;
  if (Resposta.empty()) {
    GravarLog(contexto_, "Erro: Resposta da balança vazia.");
    return;
  }
  if (Maiusculas(Resposta).find("ERRO") != std::string::npos) {
    GravarLog(contexto_, "Erro reportado pela balança: " + Resposta);
    std::lock_guard trava(FTroca);
    DesconectarTravado();
    Pausar();
    Avisos semAvisos;
    ConectarTravado({}, semAvisos);
    return;
  }
  PublicarPeso(contexto_, Peso);
  if (FBalanca->MonitorarBalanca() && !contexto_.ConfigService.Copia().MonitorarBalancaManual &&
      Peso > contexto_.ConfigBalanca.Copia().PesoMinimoEnvioKG) {
    if (FSaidas.AvisarPeso) FSaidas.AvisarPeso(Peso);
    GravarLog(contexto_, "Peso recebido: " + Peso3(Peso));
  }
}

// A configured port is retried with a fresh opening and a check read. With no port, a search is
// made only when the model, baud rate and data bits are all set.
bool TBalancaService::TestarPortaBalanca() {
  std::lock_guard trava(FTroca);
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  Avisos semAvisos;
  if (!Aparar(config.Porta).empty())
    return ConectarTravado({.Reconecta = true, .ConsisteConexao = true}, semAvisos);
  if (config.Modelo > 0 && config.BaudRate > 0 && config.DataBits > 0)
    return ProcurarPortaBalanca();
  return false;
}

// Each candidate is written into ConfigBalanca.Porta because ConectarTravado reads the port from
// there. The first port that opens and answers is kept, then PortaOld is tried. If none works,
// Porta is cleared.
bool TBalancaService::ProcurarPortaBalanca() {
  std::vector<std::string> portas;
  FBalanca->Device().AcharPortasSeriais(portas, 64);
  Avisos semAvisos;
  auto tentar = [&](const std::string& porta) {
    contexto_.ConfigBalanca.Alterar([&](TConfigBalanca& b) { b.Porta = porta; });
    return ConectarTravado({.Reconecta = true, .ConsisteConexao = true}, semAvisos);
  };
  for (const auto& porta : portas)
    if (tentar(porta)) return true;
  std::string portaOld = contexto_.ConfigBalanca.Copia().PortaOld;
  if (!Aparar(portaOld).empty() && tentar(portaOld)) return true;
  contexto_.ConfigBalanca.Alterar([](TConfigBalanca& b) { b.Porta.clear(); });
  return false;
}

// aValor is in ten-thousandths: 125000 is logged as 12.50 with the regional separator, while the
// raw integer goes to the component.
ResultadoEnvio TBalancaService::EnviarPrecoKg(std::int64_t aValor) {
  const std::string preco = FormatarNumero(static_cast<double>(aValor) / 10000, 2, RegionalAtual());
  return EnviarAoOperador("Preço/Kg " + preco, &Capacidades::preco, [&] {
    return FBalanca->EnviarPrecoKg(aValor, contexto_.ConfigBalanca.Copia().TimeOutLePeso);
  });
}

// The lambda returns true, so a command counts as taken unless it throws.
ResultadoEnvio TBalancaService::EnviarComando(ComandoOperador comando) {
  return EnviarAoOperador("Comando " + std::string(NomeDoComando(comando)), &Capacidades::comandos,
                          [&] {
                            FBalanca->EnviarComando(comando);
                            return true;
                          });
}

// An unknown model ordinal falls back to balNenhum's registry row. Only a device error closes the
// scale; a timeout or any other error leaves it open for the next exchange.
ResultadoEnvio TBalancaService::EnviarAoOperador(const std::string& oQue,
                                                 bool Capacidades::*capacidade,
                                                 const std::function<bool()>& enviar) {
  std::lock_guard trava(FTroca);
  const TConfigBalanca config = contexto_.ConfigBalanca.Copia();
  // Refused before the scale is touched: a model without it will never take it.
  const RegistroModelo& registro =
      RegistroDoModelo(ModeloDoOrdinal(config.Modelo).value_or(TTvxBALModelo::balNenhum));
  if (!(registro.capacidades.*capacidade))
    return {EnvioBalanca::SemFuncionalidade,
            ErroSemFuncionalidade(std::string(registro.modeloStr)).what()};
  Avisos semAvisos;
  if (!ConectarTravado({}, semAvisos))
    return {EnvioBalanca::Inacessivel,
            "Não foi possível conectar à balança na porta " + config.Porta + "."};
  try {
    if (enviar()) {
      GravarLog(contexto_, oQue + " enviado à balança.");
      return {EnvioBalanca::Enviado, {}};
    }
    GravarLog(contexto_, oQue + " recusado pela balança.");
    return {EnvioBalanca::Recusado, "A balança recusou o " + oQue + "."};
  } catch (const ErroSemFuncionalidade& erro) {
    return {EnvioBalanca::SemFuncionalidade, erro.what()};
  } catch (const ErroTempoEsgotado& erro) {
    // Silence is no broken line: the scale stays open for the next exchange.
    GravarLog(contexto_, oQue + ": a balança não respondeu. " + erro.what());
    return {EnvioBalanca::SemResposta, "A balança não respondeu ao " + oQue + "."};
  } catch (const ErroDispositivo& erro) {
    GravarLog(contexto_, "Erro ao enviar " + oQue + " à balança: " + erro.what());
    DesconectarTravado();
    return {EnvioBalanca::Inacessivel,
            "Falha na comunicação com a balança: " + std::string(erro.what())};
  } catch (const std::exception& erro) {
    GravarLog(contexto_, "Erro ao enviar " + oQue + " à balança: " + erro.what());
    return {EnvioBalanca::Falhou, erro.what()};
  }
}

}  // namespace tarvex
