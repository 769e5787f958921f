#include "service/aplicacao/inicializar.h"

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
#include "service/aplicacao/server_initializer.h"
#include "service/balanca/balanca.h"
#include "service/monitores/leitor_eventos.h"
#include "service/monitores/monitor_balanca_thread.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"
#include "service/nucleo/logger.h"
#include "service/saidas/publicador_mqtt.h"
#include "service/saidas/webhook_service.h"

namespace tarvex {

namespace {

// Reads for the live stream's subscribers while nothing else feeds the hub.
Global<LeitorEventos> Leitor;
Global<PublicadorMqtt> Mqtt;

const std::string kAsteriscos(96, '*');
const std::string kHifens(96, '-');

std::string ComBarra(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

std::string SimNao(bool valor) {
  return valor ? "True" : "False";
}

void Detalhe(const std::string& texto) {
  GravarLog(ContextoDoProcesso(), "  " + texto);
}

bool EmBranco(const std::string& texto) {
  return Aparar(texto).empty();
}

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

template <class R>
void ExibirSecao(const R& registro) {
  GravarLog(ContextoDoProcesso(), Descricao<R>().TituloRelatorio);
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Relatorio)) {
    if (campo->NoRelatorio && !campo->NoRelatorio(registro)) continue;
    const ValorConfig valor = ValorDe(registro, campo->Campo);
    // An empty secret is shown empty: the report then tells that it is missing.
    const bool mascarado = campo->Sigiloso && valor != ValorConfig(std::string());
    Detalhe(std::string(campo->Rotulo) + ": " +
            (mascarado ? std::string("******** (definido)")
                       : TextoNoRelatorio(valor, campo->CasasDecimais)));
  }
}

void ExibirDetalhes(const TConfigService& s, const TConfigBalanca& b, const TConfigWebHook& w) {
  ExibirSecao(s);
  ExibirSecao(b);
  ExibirSecao(w);
  // MQTT is optional: the report names it only once a broker is set.
  if (const TConfigMqtt m = ConfigMqtt.Copia(); !m.Servidor.empty()) ExibirSecao(m);
  GravarLog(ContextoDoProcesso(), kAsteriscos);
}

void ExibirAusentes(const TConfigService& s, const TConfigBalanca& b, const TConfigWebHook& w) {
  bool semPorta = s.Porta <= 0, semModelo = b.Modelo <= 0, semPortaBalanca = EmBranco(b.Porta);
  bool semURL = EmBranco(w.URL), semEndpoint = EmBranco(w.EndpointEnvioPeso);
  if (!(semPorta || semModelo || semPortaBalanca || semURL || semEndpoint)) return;
  GravarLog(ContextoDoProcesso(),
            "**********CONFIGURAÇÕES ESSENCIAIS AUSENTES - O SERVIÇO PODE NÃO FUNCIONAR "
            "CORRETAMENTE*********");
  GravarLog(ContextoDoProcesso(), kHifens);
  if (semPorta)
    GravarLog(ContextoDoProcesso(),
              "ERRO: A Porta do serviço não foi definida. Defina um valor válido para permitir a "
              "comunicação.");
  if (semModelo)
    GravarLog(
        ContextoDoProcesso(),
        "ERRO: Nenhum Modelo de balança foi configurado. O serviço não conseguirá se comunicar com "
        "a balança.");
  if (semPortaBalanca)
    GravarLog(
        ContextoDoProcesso(),
        "ERRO: Nenhuma Porta de balança foi configurado. O serviço não conseguirá se comunicar com "
        "a balança.");
  if (semURL)
    GravarLog(
        ContextoDoProcesso(),
        "ERRO: A URL do WebHook para envio de peso não foi configurada. O monitoramento não será "
        "funcional.");
  if (semEndpoint)
    GravarLog(
        ContextoDoProcesso(),
        "ERRO: A Endpoint para Envio do Peso do WebHook não foi configurada. O monitoramento não "
        "será funcional.");
  GravarLog(ContextoDoProcesso(), kAsteriscos);
}

// A new file is created for its owner alone; one made earlier, or by hand, may still give its
// tokens away to every user of the machine.
void AvisarSegredoExposto(const TConfigService& s, const TConfigWebHook& w) {
  if (s.TokenAPI.empty() && w.Token.empty()) return;
  if (!LegivelPorTodos(ArqConfigINI)) return;
  GravarLog(ContextoDoProcesso(),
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

std::string NomeExecutavel() {
  std::string nome = CaminhoExecutavel().stem().string();
  return nome.substr(0, 260);
}

void GarantirPastaLogs() {
  std::error_code erro;
  std::filesystem::create_directories(DirLogs, erro);
}

std::filesystem::path PastaDoServico() {
  return DirConfigurado.empty() ? CaminhoExecutavel().parent_path()
                                : std::filesystem::absolute(DirConfigurado);
}

void DefinirCaminhos() {
  DirExe = ComBarra(PastaDoServico().string());
  DirLogs = DirExe + "Logs/";
  ArqConfigINI = DirExe + "config.ini";
  if (Aparar(NomeServico).empty()) NomeServico = NomeExecutavel();
  GarantirPastaLogs();
}

void LigarAplicacaoDoSalvamento() {
  DefinirAplicacaoDoSalvamento({
      // The base topic may follow IdBalanca.
      .Balanca =
          [] {
            AplicarMqtt();
            ExibirParametros(true);
          },
      .WebHook =
          [] {
            AplicarMonitoramentoManual();
            ExibirParametros(true);
          },
      .Mqtt =
          [] {
            AplicarMqtt();
            ExibirParametros(true);
          },
      .Service =
          [] {
            AplicarMonitoramentoManual();
            ExibirParametros(true);
          },
  });
}

void Inicializar() {
  LigarAplicacaoDoSalvamento();
  CriarConfigPadrao(ContextoDoProcesso());
  CarregarConfig(ContextoDoProcesso());
  CriarLogger(ContextoDoProcesso());
  ExibirParametros(false);
  // Before the scale service, whose first connection is the first status the hub tells.
  if (!CentralEventos(ContextoDoProcesso()))
    DefinirCentralEventos(ContextoDoProcesso(),
                          std::make_shared<CentralLeituras>(ContextoDoProcesso().ConfigBalanca));
  CriarBalancaService();
  IniciarMonitorBalanca();
  if (!Leitor)
    Leitor.Definir(std::make_shared<LeitorEventos>(ContextoDoProcesso(),
                                                   CentralEventos(ContextoDoProcesso())));
  AplicarMqtt();
  IniciarMonitorPeso();
}

void AplicarMqtt() {
  // A save and a reload at once would each replace the publisher; one of them would be lost.
  static std::mutex aplicando;
  std::lock_guard trava(aplicando);
  const TConfigMqtt config = ConfigMqtt.Copia();
  const std::string base = TopicoBase(config, ConfigBalanca.Copia().IdBalanca, NomeServico);
  auto atual = Mqtt.Obter();
  if (atual) {
    const TConfigMqtt& a = atual->Config();
    if (a.Servidor == config.Servidor && a.Porta == config.Porta && a.Usuario == config.Usuario &&
        a.Senha == config.Senha && a.CertificadoCA == config.CertificadoCA &&
        a.Comandos == config.Comandos && atual->Base() == base)
      return;
    atual.reset();
    // Destroyed here, on the caller's thread: it says "offline" and joins its thread.
    Mqtt.Retirar().reset();
  }
  if (config.Servidor.empty() || !CentralEventos(ContextoDoProcesso())) return;
  Mqtt.Definir(std::make_shared<PublicadorMqtt>(
      ContextoDoProcesso(), config, base, CentralEventos(ContextoDoProcesso()),
      [](bool preco, const std::string& corpo) {
        return preco ? TOperadorBalancaController::EnviarPrecoKg(corpo)
                     : TOperadorBalancaController::EnviarComando(corpo);
      }));
}

void CriarBalancaService() {
  if (!BalancaService)
    BalancaService.Definir(std::make_shared<TBalancaService>(
        ContextoDoProcesso(), SaidasParaWebhook(ContextoDoProcesso())));
}

void IniciarMonitorBalanca() {
  if (MonitorBalanca) return;
  auto monitor = std::make_shared<TMonitorBalancaThread>(ContextoDoProcesso(), [] {
    if (PortaServAlterada) VerificarPortaServidor();
  });
  MonitorBalanca.Definir(monitor);
  monitor->Start();
}

void PararMonitorBalanca() {
  auto monitor = MonitorBalanca.Obter();
  if (!monitor) return;
  monitor->Pause();
  MonitorBalanca.Retirar();
  monitor.reset();
}

void IniciarMonitorPeso() {
  if (!MonitoramentoManualConfigurado(ContextoDoProcesso()) || MonitorPeso) return;
  Esperar(esperas::kInicioMonitorManual);
  auto monitor = std::make_shared<TMonitorarPesoBalancaThread>(ContextoDoProcesso());
  MonitorPeso.Definir(monitor);
  monitor->Start();
}

void PararMonitorPeso() {
  auto monitor = MonitorPeso.Obter();
  if (!monitor) return;
  monitor->Pause();
  Esperar(esperas::kParadaMonitorManual);
  MonitorPeso.Retirar();
  monitor.reset();
}

void AplicarMonitoramentoManual() {
  if (MonitoramentoManualConfigurado(ContextoDoProcesso()))
    IniciarMonitorPeso();
  else
    PararMonitorPeso();
}

void RecarregarParametros() {
  CarregarConfig(ContextoDoProcesso());
  AtualizarDestinoLog(ContextoDoProcesso());
  if (auto balanca = BalancaService.Obter())
    balanca->ConectarBalanca({.Reconecta = true, .ConsisteConexao = true, .avisaAPI = true});
  AplicarMonitoramentoManual();
  AplicarMqtt();
  ExibirParametros(true);
  PortaServAlterada = EscutaAlterada();
}

void IniciarServico() {
  try {
    DefinirCaminhos();
    Inicializar();
    DefinirTratadoresApi(TratadoresDoServico(ContextoDoProcesso(), RecarregarParametros,
                                             []() -> std::optional<std::string> {
                                               const auto mqtt = Mqtt.Obter();
                                               if (!mqtt) return std::nullopt;
                                               return mqtt->Estado();
                                             }));
    StartServer(ConfigService.Copia().Porta);
  } catch (const std::exception& erro) {
    GravarLog(ContextoDoProcesso(), std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

void Finalizar() {
  PararMonitorBalanca();
  PararMonitorPeso();
  if (auto leitor = Leitor.Retirar()) leitor.reset();
  if (auto mqtt = Mqtt.Retirar()) mqtt.reset();
  StopServer();
  if (auto balanca = BalancaService.Retirar()) balanca.reset();
  if (auto logger = LogServico.Retirar()) logger.reset();
}

void ExibirParametros(bool atualizacao) {
  if (!LogServico) return;
  TConfigService s = ConfigService.Copia();
  TConfigBalanca b = ConfigBalanca.Copia();
  TConfigWebHook w = ConfigWebHook.Copia();
  const BlocoDeLog bloco(ContextoDoProcesso());
  GravarLog(ContextoDoProcesso(), kAsteriscos);
  GravarLog(ContextoDoProcesso(),
            atualizacao ? "*************************PARÂMETROS ATUALIZADOS - PARAMETRIZAÇÃO "
                          "ATUAL**************************"
                        : "****************************INÍCIO DO SERVIÇO - PARAMETRIZAÇÃO "
                          "ATUAL****************************");
  GravarLog(ContextoDoProcesso(), kHifens);
  ExibirDetalhes(s, b, w);
  ExibirAusentes(s, b, w);
  AvisarSegredoExposto(s, w);
  if (s.Porta > 0) {
    GravarLog(ContextoDoProcesso(), "Acesso ao Swagger: " + EnderecoDoSwagger(s) + ":" +
                                        std::to_string(s.Porta) + "//swagger/doc/html#/");
    GravarLog(ContextoDoProcesso(), kAsteriscos);
  }
}

}  // namespace tarvex
