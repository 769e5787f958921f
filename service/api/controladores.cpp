/*
 * Turns HTTP requests into RespostaApi answers for the service's routes: scale readings, operator
 * commands to the scale, and reading or saving each configuration section. POST bodies are parsed
 * with nlohmann::json. Their members are converted by the Ler* readers to the type of each field's
 * default, checked, and only then saved, so a body that fails at any key changes nothing. Weight
 * routes go to the TBalancaService held in a Global, or to the readings hub when its latest
 * reading is fresh enough. TratadoresDoServico wraps every controller in an HTTP handler that
 * captures the context and the globals by reference.
 */
#include "service/api/controladores.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/conversoes.h"
#include "base/ini.h"
#include "scale/codigos_peso.h"
#include "scale/conversoes_balanca.h"
#include "scale/device/porta.h"
#include "scale/modelos.h"
#include "service/api/salvar_config.h"
#include "service/balanca/balanca.h"
#include "service/http/servidor_http.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/metricas.h"
#include "service/nucleo/respostas.h"
#include "service/nucleo/textos.h"
#include "service/saidas/publicador_mqtt.h"
#include "service/saidas/webhook_service.h"

namespace tarvex {
namespace {

using Json = nlohmann::json;

// Sent as the whole body of the 400, as it stands, not inside an {"erro": ...} object the way
// Erro's answers are.
const char* const kJsonInvalido = "JSON inválido.";

// Thrown by the Ler* readers when a member cannot become its field's type. In Cadastrar it falls
// to the std::exception branch and is answered 500; in LerSecaoDoConsole it becomes a problem of
// that key.
class ErroConversao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the service will not keep as it was sent: answered 400, with why.
class ValorRecusado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// dump() recurses once per level of nesting, and a body may nest as deep as its size allows:
// a value nested deeper than this is named by its kind only, so a client cannot exhaust the
// stack of the thread that answers it.
constexpr std::size_t kProfundidadeEscrita = 64;

// Walks the value with an explicit stack, so the check itself never recurses. The root is at depth
// 1 and scalars are skipped whatever their depth, so only containers count. For [[1]], the outer
// array is depth 1, the inner one depth 2 and the 1 is skipped: true. A container at depth 65
// gives false.
bool RasoParaEscrever(const Json& valor) {
  std::vector<std::pair<const Json*, std::size_t>> pendentes{{&valor, 1}};
  while (!pendentes.empty()) {
    auto [atual, profundidade] = pendentes.back();
    pendentes.pop_back();
    if (!atual->is_structured()) continue;
    if (profundidade > kProfundidadeEscrita) return false;
    for (const Json& filho : *atual) pendentes.emplace_back(&filho, profundidade + 1);
  }
  return true;
}

// The JSON text of a value as a client sent it, for messages and for string members.
std::string TextoDoValor(const Json& valor) {
  // A string is returned without JSON quotes, so a message shows abc rather than "abc".
  if (valor.is_string()) return valor.get<std::string>();
  if (!RasoParaEscrever(valor)) return valor.is_array() ? "[...]" : "{...}";
  return valor.dump();
}

// A missing member and a member set to null both come back as nullptr, so {"x": null} is read as
// the caller's default.
const Json* Membro(const Json& objeto, const char* nome) {
  auto it = objeto.find(nome);
  return it == objeto.end() || it->is_null() ? nullptr : &*it;
}

// Numbers and booleans are accepted as their JSON text, so 5 becomes "5" and true becomes "true";
// only objects and arrays are refused.
std::string LerTexto(const Json& objeto, const char* nome, const std::string& padrao) {
  const Json* v = Membro(objeto, nome);
  if (!v) return padrao;
  if (v->is_object() || v->is_array())
    throw ErroConversao("O valor de " + std::string(nome) + " não é um texto.");
  return TextoDoValor(*v);
}

// Only JSON integers and strings reach the text parser. A float such as 5.0, or a boolean, leaves
// lido empty and throws, even when the value is whole.
std::int32_t LerInteiro(const Json& objeto, const char* nome, std::int32_t padrao) {
  const Json* v = Membro(objeto, nome);
  if (!v) return padrao;
  std::optional<std::int32_t> lido;
  if (v->is_number_integer() || v->is_number_unsigned() || v->is_string())
    lido = tarvex::LerInteiro(TextoDoValor(*v));
  if (!lido)
    throw ErroConversao("'" + TextoDoValor(*v) + "' não é um valor inteiro válido para " +
                        std::string(nome) + ".");
  return *lido;
}

// Accepts a boolean, any number (nonzero is true), "true" or "false" in any case once trimmed, or
// a numeric string with '.' as separator, so "0.0" is false. Anything else throws.
bool LerLogico(const Json& objeto, const char* nome, bool padrao) {
  const Json* v = Membro(objeto, nome);
  if (!v) return padrao;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    std::string texto = Aparar(v->get<std::string>());
    const std::string maiusculo = Maiusculas(texto);
    if (maiusculo == "TRUE") return true;
    if (maiusculo == "FALSE") return false;
    if (auto numero = LerReal(texto, '.')) return *numero != 0;
  }
  throw ErroConversao("'" + TextoDoValor(*v) + "' não é um valor lógico válido para " +
                      std::string(nome) + ".");
}

// Accepts a JSON number or a string parsed with '.' as separator. A result that is not finite is
// refused whichever way it was obtained.
double LerReal(const Json& objeto, const char* nome, double padrao) {
  const Json* v = Membro(objeto, nome);
  if (!v) return padrao;
  std::optional<double> lido;
  if (v->is_number()) lido = v->get<double>();
  if (v->is_string()) lido = tarvex::LerReal(v->get<std::string>(), '.');
  if (!lido || !std::isfinite(*lido))
    throw ErroConversao("'" + TextoDoValor(*v) + "' não é um número válido para " +
                        std::string(nome) + ".");
  return *lido;
}

RespostaApi Erro500(const std::string& mensagem) {
  return {500, "application/json",
          ObjetoJson().Texto("erro", mensagem).Escrever(FormaJson::ApiEscapada)};
}

// The body is always {"erro": mensagem}; only the status varies.
RespostaApi Erro(int status, const std::string& mensagem) {
  return {status, "application/json",
          ObjetoJson().Texto("erro", mensagem).Escrever(FormaJson::ApiEscapada)};
}

// The frame of every POST: parse, refuse what is not JSON, give up on what is not an object,
// then read, save and apply under one error guard. What the client sent wrong is a 400; what
// failed on the service's side (a type it could not convert, a file it could not write) a 500.
RespostaApi Cadastrar(const std::string& corpo,
                      const std::function<RespostaApi(const Json&)>& ler) {
  // With exceptions turned off, bad JSON yields a discarded value instead of throwing.
  Json json = Json::parse(corpo, nullptr, false);
  if (json.is_discarded()) return {400, "application/json", kJsonInvalido};
  // Thrown before the guard below, so it leaves Cadastrar and reaches its caller rather than
  // becoming a 500 here.
  if (!json.is_object()) throw CorpoNaoObjeto();
  // The two 400 catches must come before std::exception, which takes everything else,
  // ErroConversao included, as a 500.
  try {
    return ler(json);
  } catch (const ValorRecusado& erro) {
    return Erro(400, erro.what());
  } catch (const ErroValorIni& erro) {
    return Erro(400, erro.what());
  } catch (const std::exception& erro) {
    return Erro500(erro.what());
  }
}

// Builds the answer from the copy that Copia returns, not from the live section. Any failure while
// serialising becomes a 500.
template <class Resposta, class Secao>
RespostaApi Consultar(Secao& registro) {
  try {
    return {200, "application/json",
            Resposta{registro.Copia()}.ToJSON().Escrever(FormaJson::ApiEscapada)};
  } catch (const std::exception& erro) {
    return Erro500(erro.what());
  }
}

// The alternative held by the default picks the reader, so the member is converted to the field's
// own type. For example, an int default of 9600 goes to LerInteiro and is returned when the member
// is absent.
ValorConfig LerMembro(const Json& objeto, const char* nome, const ValorConfig& padrao) {
  return std::visit(
      [&](const auto& p) -> ValorConfig {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, bool>) {
          return LerLogico(objeto, nome, p);
        } else if constexpr (std::is_same_v<T, double>) {
          return LerReal(objeto, nome, p);
        } else if constexpr (std::is_same_v<T, int>) {
          return LerInteiro(objeto, nome, p);
        } else {
          return LerTexto(objeto, nome, p);
        }
      },
      padrao);
}

// The record the body makes of `registro`, every member read before anything is saved or
// applied: a member that fails, however late in the body, leaves the running record as it was.
template <class R>
R LerSecao(const Json& objeto, R registro) {
  // Fields are read in the Post order. The POST rule is used when the field has one, otherwise the
  // read rule. A member absent from the body is read as the field's PadraoPost, not as the
  // record's current value, so a POST that omits a key sets it to that default.
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Post)) {
    ValorConfig valor =
        AplicarRegra(campo->RegraPost.value_or(campo->RegraLeitura),
                     LerMembro(objeto, campo->Nome, campo->PadraoPost), campo->PadraoPost);
    // Only the copy passed in by value is changed; an exception thrown by a later field discards
    // it.
    DefinirValor(registro, campo->Campo, valor);
  }
  return registro;
}

// A text that names MQTT topics (the base, the scale's id the base may be made of). What the
// file cannot hold is the first reason given.
void RecusarTopicoInvalido(const char* nome, const std::string& valor) {
  // The file's own refusal is checked first and thrown as ErroValorIni. The topic check runs on
  // the trimmed text and throws ValorRecusado. Cadastrar answers both with 400.
  if (auto motivo = ArquivoIni::MotivoDaRecusa(nome, valor)) throw ErroValorIni(*motivo);
  if (auto problema = ProblemaNoTopico(Aparar(valor)))
    throw ValorRecusado(std::string(nome) + ": " + *problema + ".");
}

// The body of an operator route: a JSON object with `nome`, or nothing.
const Json* MembroDoCorpo(const Json& json, const char* nome) {
  // A discarded parse or a body that is not an object gives nullptr, so the operator routes answer
  // their own 400 without a separate parse check.
  return json.is_object() ? Membro(json, nome) : nullptr;
}

RespostaApi RespostaDoEnvio(const ResultadoEnvio& resultado) {
  // Each outcome has its own status; Falhou, and any value the switch does not name, falls through
  // to the 500 below.
  switch (resultado.envio) {
    case EnvioBalanca::Enviado:
      return {200, "application/json",
              ObjetoJson().Logico("enviado", true).Escrever(FormaJson::ApiEscapada)};
    case EnvioBalanca::Recusado:
      return Erro(502, resultado.erro);
    case EnvioBalanca::SemResposta:
      return Erro(504, resultado.erro);
    case EnvioBalanca::Inacessivel:
      return Erro(503, resultado.erro);
    case EnvioBalanca::SemFuncionalidade:
      return Erro(409, resultado.erro);
    case EnvioBalanca::Falhou:
      break;
  }
  return Erro(500, resultado.erro);
}

// The price in ten-thousandths, or nothing when the frame could not carry it as it is: negative,
// or more than six digits of hundredths once rounded, which the frame would cut to another price.
std::optional<std::int64_t> PrecoEmDezMilesimos(double precoKg) {
  // !(precoKg >= 0) also refuses NaN. The 1e7 bound keeps precoKg * 10000 near 1e11, well inside
  // int64 before llround. For example, 12.5 becomes 125000 ten-thousandths.
  if (!(precoKg >= 0) || precoKg >= 1e7) return std::nullopt;
  const std::int64_t dezMilesimos = std::llround(precoKg * 10000);
  // The bound is checked on the rounded value, as the frame would carry it, not on the double the
  // client sent.
  if (CentesimosDoPreco(dezMilesimos) > kMaiorPrecoEmCentesimos) return std::nullopt;
  return dezMilesimos;
}

// Stands in for the scale's answer when the Global holds no service; RespostaDoEnvio answers it
// with 503.
ResultadoEnvio SemServico() {
  return {EnvioBalanca::Inacessivel, "O serviço da balança não está disponível."};
}

// A POST reaches the service from the network: its scale port may only lead to a scale. Any
// other kind (a file, a printer) would let a client make the service write where it pleases;
// config.ini edited on the machine may still name them.
std::optional<std::string> PortaRecusada(const Json& objeto) {
  // An absent, null or structured Porta is not refused here; a structured one is left to LerTexto,
  // which refuses objects and arrays. A number such as 3 is checked as the text "3".
  const Json* porta = Membro(objeto, "Porta");
  if (!porta || porta->is_structured()) return std::nullopt;
  const std::string texto = TextoDoValor(*porta);
  // Blank after trimming is accepted and means the automatic search named in the message.
  if (Aparar(texto).empty() || PortaSerialOuTcp(Aparar(texto))) return std::nullopt;
  return "A porta da balança '" + texto +
         "' não é aceita pela API: informe vazio (procura automática), uma porta serial "
         "(/dev/ttyUSB0, COM1) ou TCP:host[:porta]. Outros tipos de porta só podem ser "
         "configurados no config.ini da própria máquina.";
}

// Saves answer 201 with a one-member body, {"mensagem": texto}.
RespostaApi Mensagem(const char* texto) {
  return {201, "application/json",
          ObjetoJson().Texto("mensagem", texto).Escrever(FormaJson::ApiEscapada)};
}

// A monitor's readings come one interval apart plus the read itself (the protocol's pause, up to
// 600 ms): a reading this much older than the interval is still the monitor's latest.
constexpr std::chrono::milliseconds kFolgaDaLeitura{1000};

// How old a reading of the hub may be and still be the scale's state: the longest interval of the
// readers that feed it now (the manual monitor, the component's own monitoring, the live
// stream's reader) and the read's own time; nothing is fresh when none feeds it.
std::optional<std::chrono::milliseconds> IdadeMaximaDaLeitura(const ContextoServico& contexto,
                                                              const CentralLeituras& central) {
  // Only the readers that are on count. For example, a manual monitor at 500 ms, component
  // monitoring at 2000 ms and no subscribers give 2000 + 1000 = 3000 ms.
  const TConfigService service = contexto.ConfigService.Copia();
  const TConfigBalanca balanca = contexto.ConfigBalanca.Copia();
  int ms = 0;
  if (service.MonitorarBalancaManual) ms = std::max(ms, service.IntervaloLeituraPesoMonitoraManual);
  if (balanca.MonitorarBalanca) ms = std::max(ms, balanca.IntervaloMonitorarMs);
  if (central.Assinantes() > 0) ms = std::max(ms, service.IntervaloEventosMs);
  // With no reader feeding the hub, no age is acceptable and the caller must read the scale.
  if (!service.MonitorarBalancaManual && !balanca.MonitorarBalanca && central.Assinantes() == 0)
    return std::nullopt;
  return std::chrono::milliseconds(ms) + kFolgaDaLeitura;
}

std::optional<Leitura> LeituraRecenteDaCentral(const ContextoServico& contexto,
                                               const std::shared_ptr<CentralLeituras>& central) {
  // A reading is used only when the hub exists, some reader feeds it, it holds a reading and that
  // reading's age by system_clock is within the limit; otherwise nullopt.
  if (!central) return std::nullopt;
  const auto idadeMaxima = IdadeMaximaDaLeitura(contexto, *central);
  auto leitura = central->UltimaLeitura();
  if (!idadeMaxima || !leitura || std::chrono::system_clock::now() - leitura->LidoEm > *idadeMaxima)
    return std::nullopt;
  return leitura;
}

}  // namespace

RespostaApi TPesoController::GetPeso(const ContextoServico& contexto,
                                     const Global<TBalancaService>& servico,
                                     std::stop_token desistencia) {
  // Without a service the answer is built from kSemLeitura. The caller's name and the request's
  // stop token go to LerPeso so the read can be abandoned.
  auto balanca = servico.Obter();
  return RespostaDoPeso(
      balanca ? balanca->LerPeso("TPesoController", true, std::move(desistencia)) : kSemLeitura,
      contexto.NomeServico);
}

RespostaApi TPesoController::GetLeitura(ContextoServico& contexto,
                                        const Global<TBalancaService>& servico) {
  // Tried in order: a fresh hub reading, which touches no device; then a read bounded by
  // TimeOutLePeso; then the hub's last reading of any age; finally a reading made now from
  // kSemLeitura.
  auto central = CentralEventos(contexto);
  if (auto recente = LeituraRecenteDaCentral(contexto, central))
    return RespostaDaLeitura(*recente, contexto.NomeServico);
  std::optional<Leitura> lida;
  if (auto balanca = servico.Obter())
    lida = balanca->LerLeitura(
        std::chrono::milliseconds(contexto.ConfigBalanca.Copia().TimeOutLePeso));
  // The scale busy in another exchange for longer than a read: its last known state, whose
  // lidoEm tells how old it is.
  if (!lida && central) lida = central->UltimaLeitura();
  return RespostaDaLeitura(lida ? *lida : LeituraDeAgora(contexto.ConfigBalanca, kSemLeitura),
                           contexto.NomeServico);
}

RespostaApi TPesoController::GetPesoDetalhado(const ContextoServico& contexto,
                                              const Global<TBalancaService>& servico,
                                              std::stop_token desistencia) {
  auto balanca = servico.Obter();
  const TBalancaService::PesoComTroca lido =
      balanca ? balanca->LerPesoComTroca(std::move(desistencia))
              : TBalancaService::PesoComTroca{kSemLeitura, {}, {}};
  // A negative weight carries a status code, so it becomes codigo and no "peso" member is written.
  // For example, -9 gives codigo -9 and its status text; a weight of 2.5 gives codigo 0.
  const int codigo = lido.Peso >= 0 ? 0 : static_cast<int>(lido.Peso);
  ObjetoJson corpo;
  if (lido.Peso >= 0) corpo.Numero("peso", lido.Peso);
  corpo.Inteiro("codigo", codigo)
      .Texto("texto", lido.Peso >= 0 ? "Peso lido" : TextoStatusPeso(codigo, contexto.NomeServico))
      .Texto("enviado", FormatarResposta(lido.Enviado))
      .Texto("recebido", FormatarResposta(lido.Recebido));
  return {200, "application/json", corpo.Escrever(FormaJson::ApiEscapada)};
}

RespostaApi TBalancaController::GetBalanca(ContextoServico& contexto) {
  return Consultar<TBalancaResponse>(contexto.ConfigBalanca);
}

RespostaApi TBalancaController::CadastrarBalanca(ContextoServico& contexto,
                                                 const Global<TBalancaService>& balanca,
                                                 const std::string& corpo) {
  return Cadastrar(corpo, [&contexto, &balanca](const Json& j) {
    // The port is refused from the raw body before any member is converted or anything is saved.
    if (auto recusa = PortaRecusada(j)) return Erro(400, *recusa);
    TConfigBalanca atual = contexto.ConfigBalanca.Copia();
    // PortaOld keeps the port in use before this body, set on the copy before LerSecao may replace
    // Porta.
    atual.PortaOld = atual.Porta;
    const TConfigBalanca novo = LerSecao(j, atual);
    RecusarTopicoInvalido("IdBalanca", novo.IdBalanca);
    SalvarConfigBalanca(contexto, balanca, novo);
    // Built from the section after SalvarConfigBalanca, so the answer shows what was stored, not
    // what was sent.
    ObjetoJson resposta = TBalancaResponse{contexto.ConfigBalanca.Copia()}.ToJSON();
    resposta.Texto("mensagem", "Configuração da balança salva com sucesso.");
    return RespostaApi{201, "application/json", resposta.Escrever(FormaJson::ApiSimples)};
  });
}

RespostaApi TOperadorBalancaController::EnviarPrecoKg(const Global<TBalancaService>& servico,
                                                      const std::string& corpo) {
  const Json json = Json::parse(corpo, nullptr, false);
  const Json* preco = MembroDoCorpo(json, "precoKg");
  // Unlike the configuration readers, a numeric string such as "12.5" is refused here; only a JSON
  // number is taken.
  if (!preco || !preco->is_number())
    return Erro(400, "O corpo deve ser {\"precoKg\": número}, o preço por quilo, como 12.5.");
  const auto dezMilesimos = PrecoEmDezMilesimos(preco->get<double>());
  if (!dezMilesimos)
    return Erro(400, "precoKg deve estar entre 0 e 9999.99: '" + TextoDoValor(*preco) +
                         "' não cabe no visor da balança.");
  auto balanca = servico.Obter();
  return RespostaDoEnvio(balanca ? balanca->EnviarPrecoKg(*dezMilesimos) : SemServico());
}

RespostaApi TOperadorBalancaController::EnviarComando(const Global<TBalancaService>& servico,
                                                      const std::string& corpo) {
  const Json json = Json::parse(corpo, nullptr, false);
  const Json* nome = MembroDoCorpo(json, "comando");
  // A missing, non-string or unknown name all give nullopt and the same 400.
  const auto comando =
      nome && nome->is_string() ? ComandoDoNome(nome->get<std::string>()) : std::nullopt;
  if (!comando)
    return Erro(400,
                "O corpo deve ser {\"comando\": texto}, com AtivarTara, DesativarTara, "
                "ZerarDispositivo, LigarDisplay ou DesligarDisplay.");
  auto balanca = servico.Obter();
  return RespostaDoEnvio(balanca ? balanca->EnviarComando(*comando) : SemServico());
}

RespostaApi TWebhookController::GetWebhook(ContextoServico& contexto) {
  return Consultar<TWebhookResponse>(contexto.ConfigWebHook);
}

RespostaApi TWebhookController::CadastrarWebhook(ContextoServico& contexto,
                                                 const std::string& corpo) {
  return Cadastrar(corpo, [&contexto](const Json& j) {
    SalvarConfigWebHook(contexto, LerSecao(j, contexto.ConfigWebHook.Copia()));
    return Mensagem("Configuração do Webhook salva com sucesso.");
  });
}

RespostaApi TWebhookController::TestarWebhook(ContextoServico& contexto) {
  // A blank URL is answered without any network call. Either way the status is 200 and the outcome
  // is in respondeu.
  const std::string url = contexto.ConfigWebHook.Copia().URL;
  if (Aparar(url).empty())
    return {200, "application/json",
            ObjetoJson()
                .Logico("respondeu", false)
                .Texto("mensagem", "Nenhuma URL de webhook configurada.")
                .Escrever(FormaJson::ApiEscapada)};
  // The message names the URL joined with "TesteAPI", the address the test reports on.
  const bool respondeu = TestarAPI(contexto);
  const std::string endereco = UnirEndereco(url, "TesteAPI");
  return {200, "application/json",
          ObjetoJson()
              .Logico("respondeu", respondeu)
              .Texto("mensagem", respondeu ? endereco + " respondeu com sucesso."
                                           : endereco + " não respondeu com sucesso.")
              .Escrever(FormaJson::ApiEscapada)};
}

RespostaApi TMqttController::GetEstado(ContextoServico& contexto,
                                       const std::optional<std::string>& estado) {
  // With no state given the answer says "desligado"; the server is the trimmed stored value.
  const std::string servidor = Aparar(contexto.ConfigMqtt.Copia().Servidor);
  return {200, "application/json",
          ObjetoJson()
              .Texto("estado", estado ? *estado : "desligado")
              .Texto("servidor", servidor)
              .Escrever(FormaJson::ApiEscapada)};
}

RespostaApi TMqttController::GetMqtt(ContextoServico& contexto) {
  return Consultar<TMqttResponse>(contexto.ConfigMqtt);
}

// A body that leaves the password out, or sends back the mask a GET shows, keeps the stored one:
// a client that edits what it read never wipes the password it could not see.
RespostaApi TMqttController::CadastrarMqtt(ContextoServico& contexto, const std::string& corpo) {
  return Cadastrar(corpo, [&contexto](const Json& j) {
    const TConfigMqtt atual = contexto.ConfigMqtt.Copia();
    // Membro treats a null Senha as absent, so null also keeps the stored password.
    const Json* senha = Membro(j, "Senha");
    const bool mantemSenha = !senha || (senha->is_string() && *senha == kSenhaMascarada);
    TConfigMqtt novo = LerSecao(j, atual);
    // Needed because LerSecao would otherwise have set the absent or masked password to its POST
    // default or to the mask itself.
    if (mantemSenha) novo.Senha = atual.Senha;
    RecusarTopicoInvalido("Topico", novo.Topico);
    SalvarConfigMqtt(contexto, novo);
    return Mensagem("Configuração do MQTT salva com sucesso.");
  });
}

RespostaApi TServiceController::GetService(ContextoServico& contexto) {
  return Consultar<TServiceResponse>(contexto.ConfigService);
}

RespostaApi TServiceController::CadastrarService(ContextoServico& contexto,
                                                 const std::string& corpo) {
  return Cadastrar(corpo, [&contexto](const Json& j) {
    SalvarConfigService(contexto, LerSecao(j, contexto.ConfigService.Copia()));
    return Mensagem("Configuração do Service salva com sucesso.");
  });
}

namespace {

// The name is taken by the variant's index, so this list must follow the order of ValorConfig's
// alternatives.
const char* NomeDoTipo(const ValorConfig& valor) {
  constexpr const char* kNomes[] = {"texto", "inteiro", "logico", "real"};
  return kNomes[valor.index()];
}

Json ValorJson(const ValorConfig& valor) {
  return std::visit([](const auto& v) { return Json(v); }, valor);
}

// "balToledo2090" is read "Toledo2090".
std::string NomeDoModelo(std::string_view nome) {
  return std::string(nome.starts_with("bal") ? nome.substr(3) : nome);
}

// The models from the registry come first, each valued by its enum number and carrying its command
// and price capabilities; the field's fixed options follow.
Json OpcoesDe(std::span<const OpcaoConfig> opcoes, bool modelos) {
  Json lista = Json::array();
  if (modelos) {
    for (const RegistroModelo& modelo : ModelosBalanca())
      lista.push_back({{"valor", static_cast<int>(modelo.modelo)},
                       {"texto", NomeDoModelo(modelo.nome)},
                       {"comandos", modelo.capacidades.comandos},
                       {"preco", modelo.capacidades.preco}});
  }
  for (const OpcaoConfig& opcao : opcoes)
    lista.push_back({{"valor", opcao.Valor}, {"texto", opcao.Texto}});
  return lista;
}

template <class R>
void DescreverSecao(Json& campos) {
  // Only adjustable keys are described, in read order. A field's own tab overrides the section's,
  // and minimo and maximo appear only when the field sets them.
  const DescricaoSecao<R>& secao = Descricao<R>();
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura)) {
    if (!ChaveAjustavel(*campo)) continue;
    Json linha = {{"secao", secao.Nome},
                  {"chave", campo->Nome},
                  {"aba", campo->Aba ? campo->Aba : secao.Aba},
                  {"tipo", NomeDoTipo(campo->PadraoLeitura)},
                  {"padrao", ValorJson(campo->PadraoLeitura)},
                  {"positivo", campo->RegraLeitura == Regra::PositivoOuPadrao},
                  {"rotulo", campo->Titulo},
                  {"ajuda", campo->Ajuda ? campo->Ajuda : ""},
                  {"sigiloso", campo->Sigiloso}};
    if (campo->Minimo) linha["minimo"] = *campo->Minimo;
    if (campo->Maximo) linha["maximo"] = *campo->Maximo;
    if (!campo->Opcoes.empty() || campo->OpcoesDosModelos)
      linha["opcoes"] = OpcoesDe(campo->Opcoes, campo->OpcoesDosModelos);
    campos.push_back(std::move(linha));
  }
}

// What the file holds, as the service reads it; a secret that is set shows only the mask.
template <class R>
void ValoresDaSecao(Json& documento, const R& registro) {
  // Only a secret that is a non-empty string is masked. An empty one is shown empty, so a client
  // can tell that no password is set.
  const DescricaoSecao<R>& secao = Descricao<R>();
  Json valores = Json::object();
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura)) {
    if (!ChaveAjustavel(*campo)) continue;
    const ValorConfig valor = ValorDe(registro, campo->Campo);
    const auto* texto = std::get_if<std::string>(&valor);
    valores[campo->Nome] =
        campo->Sigiloso && texto && !texto->empty() ? Json(kSenhaMascarada) : ValorJson(valor);
  }
  documento[secao.Nome] = std::move(valores);
}

struct ProblemaDoCampo {
  std::string Secao;
  std::string Chave;
  std::string Erro;
};

// The keys of one section of the body, each converted and checked against its row; a secret
// that comes back as the mask is left as the file has it.
template <class R>
void LerSecaoDoConsole(const Json& corpo, std::vector<ValorDaChave>& valores,
                       std::vector<ProblemaDoCampo>& problemas) {
  // Unlike LerSecao, only keys present in the body are collected, so absent keys keep what the
  // file holds. A key sent as null is read as its PadraoLeitura and saved as that default.
  // Problems accumulate instead of stopping at the first.
  const DescricaoSecao<R>& secao = Descricao<R>();
  const Json* membros = Membro(corpo, secao.Nome);
  if (!membros) return;
  if (!membros->is_object()) {
    problemas.push_back({secao.Nome, "", "A seção deve ser um objeto JSON."});
    return;
  }
  for (const auto& [chave, valorJson] : membros->items()) {
    const CampoConfig<R>* campo = CampoDeNome<R>(chave);
    if (!campo || !ChaveAjustavel(*campo)) {
      problemas.push_back({secao.Nome, chave, "Chave desconhecida."});
      continue;
    }
    // True only when the value is a string equal to the mask; that key is then left out of what is
    // written.
    if (campo->Sigiloso && valorJson == kSenhaMascarada) continue;
    try {
      const ValorConfig valor = LerMembro(*membros, campo->Nome, campo->PadraoLeitura);
      if (auto problema = ProblemaDoValor(*campo, valor))
        problemas.push_back({secao.Nome, chave, *problema});
      else
        valores.push_back({secao.Nome, campo->Nome, valor});
    } catch (const ErroConversao& erro) {
      problemas.push_back({secao.Nome, chave, erro.what()});
    }
  }
}

// What only the API refuses besides the rows' rules: a scale port that is not a scale's, and
// names a topic cannot carry.
void RecusasDaApi(const Json& corpo, std::vector<ProblemaDoCampo>& problemas) {
  // Checked on the raw body, alongside the rows' own rules; a key may be reported by both.
  if (const Json* balanca = Membro(corpo, "Balanca"); balanca && balanca->is_object()) {
    if (auto recusa = PortaRecusada(*balanca)) problemas.push_back({"Balanca", "Porta", *recusa});
    if (const Json* id = Membro(*balanca, "IdBalanca"); id && id->is_string()) {
      if (auto problema = ProblemaNoTopico(Aparar(id->get<std::string>())))
        problemas.push_back({"Balanca", "IdBalanca", *problema + "."});
    }
  }
  if (const Json* mqtt = Membro(corpo, "MQTT"); mqtt && mqtt->is_object()) {
    if (const Json* topico = Membro(*mqtt, "Topico"); topico && topico->is_string()) {
      if (auto problema = ProblemaNoTopico(Aparar(topico->get<std::string>())))
        problemas.push_back({"MQTT", "Topico", *problema + "."});
    }
  }
}

RespostaApi RespostaJson(int status, const Json& corpo) {
  return {status, "application/json", corpo.dump(-1, ' ', true)};
}

}  // namespace

// The sections are described in a fixed order, and the mask is sent so a client can recognise
// masked secrets in GetConfiguracao's answer.
RespostaApi TConfiguracaoController::GetDescricao() {
  Json campos = Json::array();
  DescreverSecao<TConfigService>(campos);
  DescreverSecao<TConfigBalanca>(campos);
  DescreverSecao<TConfigWebHook>(campos);
  DescreverSecao<TConfigMqtt>(campos);
  return RespostaJson(200, {{"abas", {"Serviço", "Balança", "Webhook", "Segurança", "MQTT"}},
                            {"mascara", kSenhaMascarada},
                            {"campos", std::move(campos)}});
}

RespostaApi TConfiguracaoController::GetConfiguracao(ContextoServico& contexto) {
  try {
    // Read afresh from ArqConfigINI rather than from the running sections, so the answer shows the
    // file even before a reload.
    const TConfiguracao arquivo = LerConfiguracao(contexto.ArqConfigINI, Programa::Servico);
    Json documento = Json::object();
    ValoresDaSecao(documento, arquivo.Service);
    ValoresDaSecao(documento, arquivo.Balanca);
    ValoresDaSecao(documento, arquivo.WebHook);
    ValoresDaSecao(documento, arquivo.Mqtt);
    return RespostaJson(200, documento);
  } catch (const std::exception& erro) {
    return Erro500(erro.what());
  }
}

// Nothing is written unless every key passes; then the file is reloaded as a whole, as after a
// configuration tool's save, and the answer tells where the service listens from now on.
RespostaApi TConfiguracaoController::SalvarConfiguracao(ContextoServico& contexto,
                                                        const std::string& corpo,
                                                        const std::function<void()>& recarregar) {
  // Bad JSON and a body that is not an object share one 400, without the campos list.
  const Json json = Json::parse(corpo, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return Erro(400, "O corpo deve ser um objeto JSON com as seções e suas chaves.");
  std::vector<ValorDaChave> valores;
  std::vector<ProblemaDoCampo> problemas;
  LerSecaoDoConsole<TConfigService>(json, valores, problemas);
  LerSecaoDoConsole<TConfigBalanca>(json, valores, problemas);
  LerSecaoDoConsole<TConfigWebHook>(json, valores, problemas);
  LerSecaoDoConsole<TConfigMqtt>(json, valores, problemas);
  RecusasDaApi(json, problemas);
  // Every section is checked before deciding, so the 400 lists every failing key at once and
  // nothing is written.
  if (!problemas.empty()) {
    Json lista = Json::array();
    for (const ProblemaDoCampo& p : problemas)
      lista.push_back({{"secao", p.Secao}, {"chave", p.Chave}, {"erro", p.Erro}});
    return RespostaJson(
        400, {{"erro", "Há valores inválidos; nada foi gravado."}, {"campos", std::move(lista)}});
  }
  try {
    GravarValores(contexto, valores);
    // Reloads only after the write succeeds; a failure in either step is answered 500.
    if (recarregar) recarregar();
  } catch (const std::exception& erro) {
    return Erro500(erro.what());
  }
  // Copied after the reload, so porta and https describe the listener from now on, and
  // escutaAlterada is read from the atomic after the reload.
  const TConfigService servico = contexto.ConfigService.Copia();
  return RespostaJson(200, {{"mensagem", "Configuração salva; o serviço recarregou os parâmetros."},
                            {"escutaAlterada", contexto.PortaServAlterada.load()},
                            {"porta", servico.Porta},
                            {"https", TlsLigado(servico)},
                            {"aplicarEmMs", servico.IntervaloVerificaBalanca}});
}

RespostaApi TMetricasController::GetMetricas(ContextoServico& contexto,
                                             const Global<ServidorHttp>& servidores) {
  // Without a server the metrics are rendered with an empty list of per-route answers.
  const auto servidor = servidores.Obter();
  return {200, kTipoMetricas,
          contexto.MetricasDoServico.Texto(
              contexto, servidor ? servidor->RespostasPorRota() : std::vector<RespostasDaRota>{})};
}

namespace {

// The route's handler from what answers it: a controller's answer becomes the HTTP response.
TratadorHttp Tratador(std::function<RespostaApi(const PedidoHttp&)> controlador) {
  // The controller is moved into the handler. Each call's status, body and type are passed to
  // Responder, moving the body and type out of the local answer.
  return [controlador = std::move(controlador)](const PedidoHttp& pedido, RespostaHttp& resposta) {
    RespostaApi r = controlador(pedido);
    resposta.Responder(r.status, std::move(r.corpo), std::move(r.tipo));
  };
}

}  // namespace

TratadoresApi TratadoresDoServico(ContextoServico& contexto, const Global<TBalancaService>& balanca,
                                  const Global<ServidorHttp>& servidor,
                                  std::function<void()> recarregar,
                                  std::function<std::optional<std::string>()> estadoMqtt) {
  // The handlers keep references to contexto, balanca and servidor, which must outlive them;
  // recarregar and estadoMqtt are kept by copy.
  TratadoresApi t;
  t.Central = CentralEventos(contexto);
  // An empty estadoMqtt is allowed and reads as no state, answered "desligado".
  t.GetEstadoMqtt = Tratador([&contexto, estadoMqtt](const PedidoHttp&) {
    return TMqttController::GetEstado(contexto, estadoMqtt ? estadoMqtt() : std::nullopt);
  });
  // Calls recarregar without checking it, so it must not be empty; SalvarConfiguracao checks
  // before calling it. Nothing is written to the response here.
  t.ParamUpdate = [recarregar](const PedidoHttp&, RespostaHttp&) { recarregar(); };
  t.SalvarConfiguracao = Tratador([&contexto, recarregar](const PedidoHttp& pedido) {
    return TConfiguracaoController::SalvarConfiguracao(contexto, pedido.Corpo, recarregar);
  });
  t.GetPeso = Tratador([&contexto, &balanca](const PedidoHttp& pedido) {
    return TPesoController::GetPeso(contexto, balanca, pedido.Desistencia);
  });
  t.GetLeitura = Tratador([&contexto, &balanca](const PedidoHttp&) {
    return TPesoController::GetLeitura(contexto, balanca);
  });
  t.GetPesoDetalhado = Tratador([&contexto, &balanca](const PedidoHttp& pedido) {
    return TPesoController::GetPesoDetalhado(contexto, balanca, pedido.Desistencia);
  });
  t.TestarWebhook = Tratador(
      [&contexto](const PedidoHttp&) { return TWebhookController::TestarWebhook(contexto); });
  t.GetBalanca =
      Tratador([&contexto](const PedidoHttp&) { return TBalancaController::GetBalanca(contexto); });
  t.GetWebhook =
      Tratador([&contexto](const PedidoHttp&) { return TWebhookController::GetWebhook(contexto); });
  t.GetService =
      Tratador([&contexto](const PedidoHttp&) { return TServiceController::GetService(contexto); });
  t.GetMqtt =
      Tratador([&contexto](const PedidoHttp&) { return TMqttController::GetMqtt(contexto); });
  t.CadastrarMqtt = Tratador([&contexto](const PedidoHttp& pedido) {
    return TMqttController::CadastrarMqtt(contexto, pedido.Corpo);
  });
  t.EnviarPrecoKg = Tratador([&balanca](const PedidoHttp& pedido) {
    return TOperadorBalancaController::EnviarPrecoKg(balanca, pedido.Corpo);
  });
  t.EnviarComando = Tratador([&balanca](const PedidoHttp& pedido) {
    return TOperadorBalancaController::EnviarComando(balanca, pedido.Corpo);
  });
  t.CadastrarBalanca = Tratador([&contexto, &balanca](const PedidoHttp& pedido) {
    return TBalancaController::CadastrarBalanca(contexto, balanca, pedido.Corpo);
  });
  t.CadastrarWebhook = Tratador([&contexto](const PedidoHttp& pedido) {
    return TWebhookController::CadastrarWebhook(contexto, pedido.Corpo);
  });
  t.CadastrarService = Tratador([&contexto](const PedidoHttp& pedido) {
    return TServiceController::CadastrarService(contexto, pedido.Corpo);
  });
  t.GetMetricas = Tratador([&contexto, &servidor](const PedidoHttp&) {
    return TMetricasController::GetMetricas(contexto, servidor);
  });
  t.GetDescricaoConfiguracao =
      Tratador([](const PedidoHttp&) { return TConfiguracaoController::GetDescricao(); });
  t.GetConfiguracao = Tratador([&contexto](const PedidoHttp&) {
    return TConfiguracaoController::GetConfiguracao(contexto);
  });
  return t;
}

}  // namespace tarvex
