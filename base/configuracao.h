#pragma once

// config.ini described once: the three records, the rules of their values, and per section a
// table whose rows say everything each reader of a field needs (its key, type, defaults, rules,
// report label), and per place it appears the order of its keys. The service's load, saves, JSON
// bodies, API document and report, and the configuration tool's load and save, all iterate these
// tables. Only the INI module is used here: a program that links tarvex_base alone can load and
// save the records.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/ini.h"

namespace tarvex {

struct TConfigService {
  std::string Versao;
  int Porta = 0;
  bool AtivarLog = false;
  bool MonitorarBalancaManual = false;
  int IntervaloLeituraPesoMonitoraManual = 0;
  int IntervaloPosEnvioPesoAPI = 0;
  int IntervaloVerificaBalanca = 0;
  int PeriodoArmazenamentoLog = 0;
  // Who may reach the API, and how. Empty: every interface, no token, plain HTTP.
  std::string EnderecoEscuta;
  std::string TokenAPI;
  std::string CertificadoTLS;
  std::string ChaveTLS;
  // The web pages (origins such as "https://caixa.loja") a browser may call the API from, blanks
  // or commas between them. Empty: the CORS answers let every origin in.
  std::string OrigensPermitidas;
  // Connections the API keeps open at once; past it new ones are closed at once.
  int MaxConexoes = 0;
  // The pause between the reads the service makes for the live stream's subscribers.
  int IntervaloEventosMs = 0;
};

// The API speaks HTTPS, and only HTTPS, when both its certificate and its key are named; one
// without the other leaves it plain HTTP.
inline bool TlsLigado(std::string_view certificado, std::string_view chave) {
  return !certificado.empty() && !chave.empty();
}
inline bool TlsLigado(const TConfigService& servico) {
  return TlsLigado(servico.CertificadoTLS, servico.ChaveTLS);
}

struct TConfigBalanca {
  std::string IdBalanca;
  int Modelo = 0;
  std::string Porta;
  int BaudRate = 0;
  int DataBits = 0;
  int Parity = 0;
  int StopBits = 0;
  int HandShake = 0;
  bool AtivarLogTxt = false;
  std::string ArqLogTxt;
  bool MonitorarBalanca = false;
  int IntervaloMonitorarMs = 0;
  int QtdTentativasLeituraErro = 0;
  int IntervaloTentativasLeitura = 0;
  double MargemToleranciaPesoKG = 0;
  double PesoMinimoEnvioKG = 0;
  int TimeOutLePeso = 0;
  bool CompararPesoAnterior = false;
  int QtdConsistirPesoZeroMonitor = 0;
  std::string CaracterTerminator;
  // A weight read ends its pause once the scale's answer is whole (off: the fixed pause).
  bool LeituraRapida = false;
  // Run-time fields, never stored in the file.
  std::string Status;
  std::string Ocupacao;
  std::string StatusOld;
  std::string PortaOld;
  char16_t CharCaracterTerminator = 0;
};

struct TConfigWebHook {
  std::string IdIntegracao;
  std::string URL;
  std::string Token;
  std::string EndpointEnvioPeso;
  std::string EndpointEnvioStatus;
  bool APIOffline = false;
  bool APIOfflineOld = false;
};

// The way out to an MQTT broker, beside the webhook. An empty Servidor leaves it off.
struct TConfigMqtt {
  std::string Servidor;
  int Porta = 0;
  std::string Usuario;
  std::string Senha;
  // A PEM file of the authority that signed the broker's certificate: TLS, with its name checked.
  std::string CertificadoCA;
  // The base of the topics; empty: "tarvex/" + IdBalanca, or the instance's name.
  std::string Topico;
  // Whether <base>/comando and <base>/preco reach the scale.
  bool Comandos = false;
};

// The sections of one file.
struct TConfiguracao {
  TConfigService Service;
  TConfigBalanca Balanca;
  TConfigWebHook WebHook;
  TConfigMqtt Mqtt;
};

bool TextoParaBool(const std::string& texto);
std::string BoolParaTexto(bool valor);
std::string TextoOuPadrao(const std::string& valor, const std::string& padrao);
std::int32_t InteiroPositivoOuPadrao(std::int32_t valor, std::int32_t padrao);
double RealPositivoOuPadrao(double padrao, double valor);
// The text form: a text that is not a number in the regional format gives `padrao`.
double RealPositivoOuPadrao(double padrao, const std::string& valor);

// Derives CharCaracterTerminator from CaracterTerminator; an empty CaracterTerminator afterwards
// means the terminator check is off.
void AtualizarCharTerminator(TConfigBalanca& config);

// A field's value, of one of the four types a field may have; the alternatives follow the order
// of those of CampoDe.
using ValorConfig = std::variant<std::string, int, bool, double>;

template <class R>
using CampoDe = std::variant<std::string R::*, int R::*, bool R::*, double R::*>;

template <class R>
ValorConfig ValorDe(const R& registro, const CampoDe<R>& campo) {
  return std::visit([&](auto ponteiro) { return ValorConfig(registro.*ponteiro); }, campo);
}

template <class R>
void DefinirValor(R& registro, const CampoDe<R>& campo, const ValorConfig& valor) {
  std::visit(
      [&](auto ponteiro) {
        using Tipo = std::remove_reference_t<decltype(registro.*ponteiro)>;
        registro.*ponteiro = std::get<Tipo>(valor);
      },
      campo);
}

// How a value taken from the file (or from a request body) becomes the field's value.
enum class Regra {
  Simples,           // as it is
  PositivoOuPadrao,  // a number of 0 or less gives the default
  TextoOuPadrao,     // a blank text gives the default; any other text is kept untrimmed
  Aparado,           // blanks and control characters removed from both ends
  TextoParaBool,     // "S" or "TRUE" in any letter case is true
  SomenteS,          // only the exact text "S" is true
};

// One choice of a field whose value is one of a list: the value stored, the text a person reads.
struct OpcaoConfig {
  int Valor;
  const char* Texto;
};

// The keys that appear in one place, in that place's order.
using OrdemChaves = std::vector<std::string_view>;

// Each place a field may appear; a key its order does not list does not appear there.
struct Ordens {
  OrdemChaves Leitura;             // the load of the file, and the keys of a newly created file
  OrdemChaves GravacaoServico;     // the service's save of the section
  OrdemChaves GravacaoFerramenta;  // the configuration tool's save of every section
  OrdemChaves Corpo;               // the members of the section's JSON body
  OrdemChaves Documento;           // the properties of that body in the API document
  OrdemChaves Post;                // the members a POST of the section reads
  OrdemChaves Relatorio;           // the lines of the parameter report
};

template <class R>
struct CampoConfig {
  CampoDe<R> Campo;
  // The key in config.ini and the member in the JSON bodies: the same name in both.
  const char* Nome = nullptr;
  // What a missing key, or one whose value is empty or does not parse, reads as; the rule comes
  // after. It is also what the configuration tool saves for a text that is not a number.
  ValorConfig PadraoLeitura{};
  // What a newly created file holds, for the keys it holds (those of the load).
  std::optional<ValorConfig> PadraoArquivoNovo = std::nullopt;
  // What a POST that leaves the member out, or sends null, takes; the rule comes after.
  ValorConfig PadraoPost{};
  // The service's load rule, which a POST follows too unless RegraPost says otherwise.
  Regra RegraLeitura = Regra::Simples;
  // Where a POST or the configuration tool treat the value otherwise than the service's load.
  std::optional<Regra> RegraPost = std::nullopt;
  std::optional<Regra> RegraFerramenta = std::nullopt;
  // The report line is "  " + Rotulo + ": " + the value; a real with CasasDecimais decimals.
  const char* Rotulo = nullptr;
  int CasasDecimais = 0;
  // When set, the report line is written only when it is true.
  bool (*NoRelatorio)(const R&) = nullptr;
  // A secret: the report shows that it is set, never its value.
  bool Sigiloso = false;
  // What a person setting the key up reads: its name (with its unit) and what it does. A key
  // with a Titulo is one a person may set; those without (Versao, Status) are the service's own.
  const char* Titulo = nullptr;
  const char* Ajuda = nullptr;
  // The tab it is set on, when not its section's own.
  const char* Aba = nullptr;
  // The limits of a number, besides the positive rule; the choices of a value from a list.
  std::optional<int> Minimo = std::nullopt;
  std::optional<int> Maximo = std::nullopt;
  std::span<const OpcaoConfig> Opcoes = {};
  // The choices are the scale models, which only the scale's registry knows.
  bool OpcoesDosModelos = false;
};

template <class R>
struct DescricaoSecao {
  const char* Nome;             // the section in config.ini
  const char* TituloRelatorio;  // the line that opens the section in the report
  const char* Aba;              // the tab its keys are set on
  std::span<const CampoConfig<R>> Campos;
  Ordens Ordem;
};

template <class R>
const DescricaoSecao<R>& Descricao();
template <>
const DescricaoSecao<TConfigService>& Descricao<TConfigService>();
template <>
const DescricaoSecao<TConfigBalanca>& Descricao<TConfigBalanca>();
template <>
const DescricaoSecao<TConfigWebHook>& Descricao<TConfigWebHook>();
template <>
const DescricaoSecao<TConfigMqtt>& Descricao<TConfigMqtt>();

// The section's field of key `nome`; null when it has none.
template <class R>
const CampoConfig<R>* CampoDeNome(std::string_view nome) {
  for (const CampoConfig<R>& campo : Descricao<R>().Campos)
    if (campo.Nome == nome) return &campo;
  return nullptr;
}

// The fields that appear in one place, in that place's order.
template <class R>
std::vector<const CampoConfig<R>*> CamposEm(OrdemChaves Ordens::*lugar) {
  std::vector<const CampoConfig<R>*> campos;
  for (std::string_view nome : Descricao<R>().Ordem.*lugar)
    if (const CampoConfig<R>* campo = CampoDeNome<R>(nome)) campos.push_back(campo);
  return campos;
}

// Whether a key is one a person may set (it has a title) and the file holds (the load reads it).
template <class R>
bool ChaveAjustavel(const CampoConfig<R>& campo) {
  if (!campo.Titulo) return false;
  for (std::string_view nome : Descricao<R>().Ordem.Leitura)
    if (nome == campo.Nome) return true;
  return false;
}

// What a value fails against its field's limits and choices, in words for the person who typed
// it; nothing when it passes. The rule's own floor counts: a positive-or-default number must be
// above 0.
template <class R>
std::optional<std::string> ProblemaDoValor(const CampoConfig<R>& campo, const ValorConfig& valor);

// Writes one value in the file's form (booleans "S"/"N", reals with the regional separator).
void EscreverValor(ArquivoIni& ini, const char* secao, const char* chave, const ValorConfig& valor);

// The value rules a POST shares with the load: the positive and text fallbacks.
ValorConfig AplicarRegra(Regra regra, const ValorConfig& valor, const ValorConfig& padrao);

// Whose load rules and save order apply: the service's or the configuration tool's.
enum class Programa { Servico, Ferramenta };

// Fills the section's stored fields from the file by the program's load rules; the other fields
// of the record are left as they are. Nothing derived is computed here (CharCaracterTerminator,
// PortaOld, ArqLogTxt, Versao are the service's).
template <class R>
void CarregarSecao(const ArquivoIni& ini, R& registro, Programa programa);
// Writes the section's keys in the program's order (the service never writes [Service] Porta).
// The writes stay in `ini` until it is saved.
template <class R>
void GravarSecao(ArquivoIni& ini, const R& registro, Programa programa);

// The whole file at `caminho` by the program's load rules; a missing file gives every default
// and is not created.
TConfiguracao LerConfiguracao(const std::filesystem::path& caminho, Programa programa);
// The configuration tool's save: every section in its order, in one replacement of the file,
// which is created when missing. A refused write raises ErroIni and leaves the file as it was.
void GravarConfiguracao(const std::filesystem::path& caminho, const TConfiguracao& configuracao);
// Creates the file with the keys of a new file when nothing exists at `caminho`.
void CriarConfigPadrao(const std::filesystem::path& caminho);

extern template void CarregarSecao(const ArquivoIni&, TConfigService&, Programa);
extern template void CarregarSecao(const ArquivoIni&, TConfigBalanca&, Programa);
extern template void CarregarSecao(const ArquivoIni&, TConfigWebHook&, Programa);
extern template void CarregarSecao(const ArquivoIni&, TConfigMqtt&, Programa);
extern template void GravarSecao(ArquivoIni&, const TConfigService&, Programa);
extern template void GravarSecao(ArquivoIni&, const TConfigBalanca&, Programa);
extern template void GravarSecao(ArquivoIni&, const TConfigWebHook&, Programa);
extern template void GravarSecao(ArquivoIni&, const TConfigMqtt&, Programa);
extern template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigService>&,
                                                           const ValorConfig&);
extern template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigBalanca>&,
                                                           const ValorConfig&);
extern template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigWebHook>&,
                                                           const ValorConfig&);
extern template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigMqtt>&,
                                                           const ValorConfig&);

}  // namespace tarvex
