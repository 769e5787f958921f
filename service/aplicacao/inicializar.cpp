/*
 * Sets up the service's folders, builds its running parts in order and writes the parameter report
 * to the service log. DefinirCaminhos fixes the paths first. Inicializar then loads the config and
 * creates the logger, and builds the event hub, scale service, scale monitor, event reader, MQTT
 * publisher and manual weight monitor where each is missing. Saving a config section through the
 * API calls back into AplicarMqtt or AplicarMonitoramentoManual, and RecarregarParametros runs
 * these again after a reload. Parts live in holders read with Obter and emptied with Retirar, and
 * Finalizar releases them in a fixed order with the logger last.
 */
#include "service/aplicacao/inicializar.h"
#include "service/aplicacao/servico_tarvex.h"

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <variant>

#include "base/arquivos_sistema.h"
#include "base/conversoes.h"
#include "base/executavel.h"
#include "base/regional.h"
#include "scale/codigos_peso.h"
#include "scale/esperas.h"
#include "service/api/controladores.h"
#include "service/api/salvar_config.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/saidas/webhook_service.h"

namespace tarvex {

namespace {

// Separator lines of the report, 96 characters wide.
const std::string kAsteriscos(96, '*');
const std::string kHifens(96, '-');

// Appends '/' only when it is missing, because later paths are built by plain concatenation:
// "/opt/t" becomes "/opt/t/", "/opt/t/" stays as it is, and an empty string becomes "/".
std::string ComBarra(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

std::string SimNao(bool valor) {
  // Booleans are spelled "True"/"False" whatever the regional settings are.
  return valor ? "True" : "False";
}

// Indents detail lines by two spaces under their section title.
void Detalhe(const ContextoServico& contexto, const std::string& texto) {
  GravarLog(contexto, "  " + texto);
}

bool EmBranco(const std::string& texto) {
  return Aparar(texto).empty();
}

// Chooses the text by the held type: bool as True/False, double with the field's decimal places in
// the current regional format, int as plain digits, and any other alternative returned as it is.
std::string TextoNoRelatorio(const ValorConfig& valor, int casasDecimais) {
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return SimNao(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return FormatarNumero(v, casasDecimais, RegionalAtual());
        } else if constexpr (std::is_same_v<T, int>) {
          return std::to_string(v);
        } else {
          return v;
        }
      },
      valor);
}

// Writes a section title, then each field in report order. A field whose NoRelatorio test rejects
// the record is skipped, and a field with no test is always shown.
template <class R>
void ExibirSecao(const ContextoServico& contexto, const R& registro) {
  GravarLog(contexto, Descricao<R>().TituloRelatorio);
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Relatorio)) {
    if (campo->NoRelatorio && !campo->NoRelatorio(registro)) continue;
    const ValorConfig valor = ValorDe(registro, campo->Campo);
    // An empty secret is shown empty: the report then tells that it is missing.
    const bool mascarado = campo->Sigiloso && valor != ValorConfig(std::string());
    Detalhe(contexto, std::string(campo->Rotulo) + ": " +
                          (mascarado ? std::string("******** (definido)")
                                     : TextoNoRelatorio(valor, campo->CasasDecimais)));
  }
}

// Sections always come in this order: service, scale, webhook, then MQTT when it is set.
void ExibirDetalhes(const ContextoServico& contexto, const TConfigService& s,
                    const TConfigBalanca& b, const TConfigWebHook& w) {
  ExibirSecao(contexto, s);
  ExibirSecao(contexto, b);
  ExibirSecao(contexto, w);
  // MQTT is optional: the report names it only once a broker is set.
  if (const TConfigMqtt m = contexto.ConfigMqtt.Copia(); !m.Servidor.empty())
    ExibirSecao(contexto, m);
  GravarLog(contexto, kAsteriscos);
}

// Each setting counts as missing when it is zero or negative (service port, model) or blank after
// trimming (scale port, URL, endpoint). Nothing is written when all are present. With several
// missing, the header and footer still appear once, with one error line for each.
void ExibirAusentes(const ContextoServico& contexto, const TConfigService& s,
                    const TConfigBalanca& b, const TConfigWebHook& w) {
  bool semPorta = s.Porta <= 0, semModelo = b.Modelo <= 0, semPortaBalanca = EmBranco(b.Porta);
  bool semURL = EmBranco(w.URL), semEndpoint = EmBranco(w.EndpointEnvioPeso);
  if (!(semPorta || semModelo || semPortaBalanca || semURL || semEndpoint)) return;
  GravarLog(contexto,
            "**********CONFIGURAÇÕES ESSENCIAIS AUSENTES - O SERVIÇO PODE NÃO FUNCIONAR "
            "CORRETAMENTE*********");
  GravarLog(contexto, kHifens);
  if (semPorta)
    GravarLog(contexto,
              "ERRO: A Porta do serviço não foi definida. Defina um valor válido para permitir a "
              "comunicação.");
  if (semModelo)
    GravarLog(
        contexto,
        "ERRO: Nenhum Modelo de balança foi configurado. O serviço não conseguirá se comunicar com "
        "a balança.");
  if (semPortaBalanca)
    GravarLog(
        contexto,
        "ERRO: Nenhuma Porta de balança foi configurado. O serviço não conseguirá se comunicar com "
        "a balança.");
  if (semURL)
    GravarLog(
        contexto,
        "ERRO: A URL do WebHook para envio de peso não foi configurada. O monitoramento não será "
        "funcional.");
  if (semEndpoint)
    GravarLog(
        contexto,
        "ERRO: A Endpoint para Envio do Peso do WebHook não foi configurada. O monitoramento não "
        "será funcional.");
  GravarLog(contexto, kAsteriscos);
}

// A new file is created for its owner alone; one made earlier, or by hand, may still give its
// tokens away to every user of the machine.
void AvisarSegredoExposto(const ContextoServico& contexto, const TConfigService& s,
                          const TConfigWebHook& w) {
  const std::string& ArqConfigINI = contexto.ArqConfigINI;
  // With no token in either section, the file holds nothing to warn about, so its permissions are
  // not even checked.
  if (s.TokenAPI.empty() && w.Token.empty()) return;
  if (!LegivelPorTodos(ArqConfigINI)) return;
  GravarLog(contexto,
            "AVISO: " + ArqConfigINI +
                " guarda tokens de acesso e pode ser lido por qualquer usuário desta máquina. "
                "Para restringi-lo: chmod o-rwx " +
                ArqConfigINI);
}

// Where a browser on this machine reaches the page: https once TLS is on, and the listen address
// when the API listens on one interface only.
std::string EnderecoDoSwagger(const TConfigService& s) {
  const bool tls = TlsLigado(s);
  std::string host = "localhost";
  const std::string& endereco = s.EnderecoEscuta;
  if (!endereco.empty() && endereco != "0.0.0.0" && endereco != "::")
    host = endereco.find(':') != std::string::npos ? "[" + endereco + "]" : endereco;
  return std::string(tls ? "https://" : "http://") + host;
}

}  // namespace

// The executable's file name without its extension, cut to at most 260 characters.
std::string NomeExecutavel() {
  std::string nome = CaminhoExecutavel().stem().string();
  return nome.substr(0, 260);
}

void GarantirPastaLogs(const ContextoServico& contexto) {
  std::error_code erro;
  // The error_code form does not throw. A folder that already exists is fine, and a failure is
  // ignored here.
  std::filesystem::create_directories(contexto.DirLogs, erro);
}

std::filesystem::path PastaDoServico(const std::string& dirConfigurado) {
  // A relative --dir is resolved against the current working directory at the time of the call.
  return dirConfigurado.empty() ? CaminhoExecutavel().parent_path()
                                : std::filesystem::absolute(dirConfigurado);
}

// Must run before anything reads DirLogs or ArqConfigINI. For example, "/opt/t" gives "/opt/t/",
// "/opt/t/Logs/" and "/opt/t/config.ini". A name that is blank or only whitespace falls back to
// the executable's name.
void DefinirCaminhos(ContextoServico& contexto) {
  contexto.DirExe = ComBarra(PastaDoServico(contexto.DirConfigurado).string());
  contexto.DirLogs = contexto.DirExe + "Logs/";
  contexto.ArqConfigINI = contexto.DirExe + "config.ini";
  if (Aparar(contexto.NomeServico).empty()) contexto.NomeServico = NomeExecutavel();
  GarantirPastaLogs(contexto);
}

ServicoTarvex::~ServicoTarvex() {
  // Runs the same teardown that Encerrar uses, so whichever comes second finds the holders mostly
  // empty.
  Finalizar();
}

void ServicoTarvex::LigarAplicacaoDoSalvamento() {
  // The scale's section may change the base topic (IdBalanca); the webhook's and the service's
  // may start or stop the manual monitor. Each then reports the parameters.
  const auto publicadorERelatorio = [this] {
    AplicarMqtt();
    ExibirParametros(contexto_, true);
  };
  const auto monitorERelatorio = [this] {
    AplicarMonitoramentoManual();
    ExibirParametros(contexto_, true);
  };
  // Registered first in Inicializar, before the config is created or loaded.
  DefinirAplicacaoDoSalvamento(contexto_, {.Balanca = publicadorERelatorio,
                                           .WebHook = monitorERelatorio,
                                           .Mqtt = publicadorERelatorio,
                                           .Service = monitorERelatorio});
}

// Order matters here. The report needs the logger, because ExibirParametros returns early without
// one. The reader is built from the hub, scale and monitor holders. AplicarMqtt builds nothing
// until the hub exists.
void ServicoTarvex::Inicializar() {
  LigarAplicacaoDoSalvamento();
  CriarConfigPadrao(contexto_);
  CarregarConfig(contexto_);
  CriarLogger(contexto_);
  ExibirParametros(contexto_, false);
  // Before the scale service, whose first connection is the first status the hub tells.
  if (!CentralEventos(contexto_))
    DefinirCentralEventos(contexto_, std::make_shared<CentralLeituras>(contexto_));
  CriarBalancaService();
  IniciarMonitorBalanca();
  if (!leitor_)
    leitor_.Definir(std::make_shared<LeitorEventos>(contexto_, CentralEventos(contexto_), balanca_,
                                                    monitorPeso_));
  AplicarMqtt();
  IniciarMonitorPeso();
}

// Serialized by aplicandoMqtt_ because save callbacks and reloads can both call it. A publisher
// whose server, port, user, password, CA, command setting and base topic all match is kept.
// Otherwise the old one is destroyed before any new one is created. With no server or no hub, the
// service ends up with no publisher.
void ServicoTarvex::AplicarMqtt() {
  std::lock_guard trava(aplicandoMqtt_);
  const TConfigMqtt config = contexto_.ConfigMqtt.Copia();
  // The base topic depends on the scale's IdBalanca and the service name, so a scale save can
  // change it.
  const std::string base =
      TopicoBase(config, contexto_.ConfigBalanca.Copia().IdBalanca, contexto_.NomeServico);
  auto atual = mqtt_.Obter();
  if (atual) {
    const TConfigMqtt& a = atual->Config();
    if (a.Servidor == config.Servidor && a.Porta == config.Porta && a.Usuario == config.Usuario &&
        a.Senha == config.Senha && a.CertificadoCA == config.CertificadoCA &&
        a.Comandos == config.Comandos && atual->Base() == base)
      return;
    // Drops this local reference so that the holder's reference, released below, is not kept alive
    // by it.
    atual.reset();
    // Destroyed here, on the caller's thread: it says "offline" and joins its thread.
    mqtt_.Retirar().reset();
  }
  if (config.Servidor.empty() || !CentralEventos(contexto_)) return;
  mqtt_.Definir(std::make_shared<PublicadorMqtt>(
      contexto_, config, base, CentralEventos(contexto_),
      [this](bool preco, const std::string& corpo) {
        return preco ? TOperadorBalancaController::EnviarPrecoKg(balanca_, corpo)
                     : TOperadorBalancaController::EnviarComando(balanca_, corpo);
      }));
}

void ServicoTarvex::CriarBalancaService() {
  // Created once; later calls keep the existing service.
  if (!balanca_)
    balanca_.Definir(std::make_shared<TBalancaService>(contexto_, SaidasParaWebhook(contexto_)));
}

// The monitor's callback is how a listening change made by a reload reaches the server: it
// re-listens only while PortaServAlterada is set.
void ServicoTarvex::IniciarMonitorBalanca() {
  if (monitorBalanca_) return;
  auto monitor = std::make_shared<TMonitorBalancaThread>(contexto_, balanca_, [this] {
    if (contexto_.PortaServAlterada) VerificarPortaServidor();
  });
  // Stored in its holder before Start, so it is already in place once its thread runs.
  monitorBalanca_.Definir(monitor);
  monitor->Start();
}

// Pauses the monitor, takes it out of the holder, then drops the last local reference.
void ServicoTarvex::PararMonitorBalanca() {
  auto monitor = monitorBalanca_.Obter();
  if (!monitor) return;
  monitor->Pause();
  monitorBalanca_.Retirar();
  monitor.reset();
}

void ServicoTarvex::IniciarMonitorPeso() {
  // Starts only when manual monitoring is configured and none is running, after the wait given by
  // kInicioMonitorManual.
  if (!MonitoramentoManualConfigurado(contexto_) || monitorPeso_) return;
  Esperar(esperas::kInicioMonitorManual);
  auto monitor = std::make_shared<TMonitorarPesoBalancaThread>(contexto_, balanca_);
  monitorPeso_.Definir(monitor);
  monitor->Start();
}

void ServicoTarvex::PararMonitorPeso() {
  auto monitor = monitorPeso_.Obter();
  if (!monitor) return;
  monitor->Pause();
  // Waits after pausing, before the monitor is released.
  Esperar(esperas::kParadaMonitorManual);
  monitorPeso_.Retirar();
  monitor.reset();
}

void ServicoTarvex::AplicarMonitoramentoManual() {
  if (MonitoramentoManualConfigurado(contexto_))
    IniciarMonitorPeso();
  else
    PararMonitorPeso();
}

// Reloads the file, points the log at its destination, reconnects the scale with reconnection,
// connection checks and an API notice, reconsiders the monitor and MQTT, and reports. A listening
// change is only flagged here; the scale monitor's callback acts on the flag.
void ServicoTarvex::RecarregarParametros() {
  CarregarConfig(contexto_);
  AtualizarDestinoLog(contexto_);
  if (auto balanca = balanca_.Obter())
    balanca->ConectarBalanca({.Reconecta = true, .ConsisteConexao = true, .avisaAPI = true});
  AplicarMonitoramentoManual();
  AplicarMqtt();
  ExibirParametros(contexto_, true);
  contexto_.PortaServAlterada = EscutaAlterada();
}

void ServicoTarvex::IniciarServico() {
  // An exception from any step is logged with its type name and swallowed. Steps after the
  // throwing one, including StartServer, then do not run.
  try {
    DefinirCaminhos(contexto_);
    Inicializar();
    StartServer(contexto_.ConfigService.Copia().Porta);
  } catch (const std::exception& erro) {
    GravarLog(contexto_, std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

// Monitors stop before the reader and MQTT are released. The server stops before the scale is
// released, since the API handlers were given balanca_. The logger goes last, so earlier steps can
// still log.
void ServicoTarvex::Finalizar() {
  PararMonitorBalanca();
  PararMonitorPeso();
  if (auto leitor = leitor_.Retirar()) leitor.reset();
  if (auto mqtt = mqtt_.Retirar()) mqtt.reset();
  StopServer();
  if (auto balanca = balanca_.Retirar()) balanca.reset();
  if (auto logger = contexto_.LogServico.Retirar()) logger.reset();
}

// Does nothing without a logger. Each config is copied once, so every part of the report sees the
// same values; the log block is held until the report ends.
void ExibirParametros(const ContextoServico& contexto, bool atualizacao) {
  if (!contexto.LogServico) return;
  TConfigService s = contexto.ConfigService.Copia();
  TConfigBalanca b = contexto.ConfigBalanca.Copia();
  TConfigWebHook w = contexto.ConfigWebHook.Copia();
  const BlocoDeLog bloco(contexto);
  GravarLog(contexto, kAsteriscos);
  GravarLog(contexto, atualizacao
                          ? "*************************PARÂMETROS ATUALIZADOS - PARAMETRIZAÇÃO "
                            "ATUAL**************************"
                          : "****************************INÍCIO DO SERVIÇO - PARAMETRIZAÇÃO "
                            "ATUAL****************************");
  GravarLog(contexto, kHifens);
  ExibirDetalhes(contexto, s, b, w);
  ExibirAusentes(contexto, s, b, w);
  AvisarSegredoExposto(contexto, s, w);
  if (s.Porta > 0) {
    GravarLog(contexto, "Acesso ao Swagger: " + EnderecoDoSwagger(s) + ":" +
                            std::to_string(s.Porta) + "//swagger/doc/html#/");
    GravarLog(contexto, kAsteriscos);
  }
}

}  // namespace tarvex
