/*
 * Counts what the service does, in relaxed atomic counters: readings by result and duration, scale
 * openings and failures, webhook sends, token refusals and zeros without terminator.
 * Metricas::Texto copies the scale and webhook settings once, then each Escrever step writes its
 * families through Exposicao, which appends a HELP and TYPE header per family and one line per
 * sample. The service's info, the HTTP answers per route, the open stream subscribers and the
 * process figures are written beside the counters, in the Prometheus text format. Counters are
 * loaded one at a time, so a page is not one snapshot across all of them.
 */
#include "service/nucleo/metricas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "scale/codigos_peso.h"
#include "scale/modelos.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/config.h"
#include "service/nucleo/metricas_processo.h"
#include "service/nucleo/textos.h"

namespace tarvex {
namespace {

// Each counter stands alone and orders no other memory, so relaxed increments and loads suffice.
constexpr std::memory_order kRelaxado = std::memory_order_relaxed;

// Each label sits at the index Indice gives its ResultadoLeitura, so this order has to follow the
// enum's.
const std::string_view kRotulosResultado[kResultadosLeitura] = {
    "ok", "instavel", "negativo", "sem_leitura", "sobrecarga", "letra_c", "letra_e", "outro"};
// Indexed through Indice by TipoEnvioWebhook, DesfechoEnvioWebhook and MotivoRecusa, in that
// order; TipoDoEnvio maps "Status" and "TesteAPI" onto the second and third.
const std::string_view kRotulosTipoEnvio[] = {"peso", "status", "teste_api"};
const std::string_view kRotulosDesfecho[] = {"aceito", "recusado", "sem_resposta"};
const std::string_view kRotulosRecusa[] = {"sem_token", "malformado", "token_invalido",
                                           "bloqueado"};
// Status classes 2 to 5, at index classe - 2, as ContagemRespostas::Contar fills them.
const std::string_view kClasses[] = {"2xx", "3xx", "4xx", "5xx"};

std::size_t Indice(auto valor) {
  return static_cast<std::size_t>(valor);
}

std::size_t IndiceEnvio(TipoEnvioWebhook tipo, DesfechoEnvioWebhook desfecho) {
  // Row-major: each type has a row of three outcomes, so the second type's third outcome is 1 * 3
  // + 2 = 5, the same index EscreverWebhook computes.
  return Indice(tipo) * std::size(kRotulosDesfecho) + Indice(desfecho);
}

// A sample value as the format writes it: the shortest text that reads back the same, with a
// point whatever the locale.
std::string Numero(double valor) {
  // The format spells infinities +Inf and -Inf, which the histogram's last bucket needs.
  if (std::isinf(valor)) return valor > 0 ? "+Inf" : "-Inf";
  if (std::isnan(valor)) return "NaN";
  char texto[32];
  // to_chars with no precision gives the shortest text that reads back to the same double, always
  // with a point; 32 chars hold any double, and an error still yields a valid sample.
  const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, valor);
  return erro == std::errc() ? std::string(texto, fim) : "NaN";
}

std::string Numero(std::uint64_t valor) {
  // Counters are written as exact decimal integers, never in exponent form.
  return std::to_string(valor);
}

// A label value between quotes: the backslash, the quote and the line feed are escaped.
std::string ValorRotulo(std::string_view valor) {
  // Other control characters pass unchanged.
  std::string escapado;
  for (char c : valor) {
    if (c == '\\')
      escapado += "\\\\";
    else if (c == '"')
      escapado += "\\\"";
    else if (c == '\n')
      escapado += "\\n";
    else
      escapado += c;
  }
  return escapado;
}

std::string_view NomeDoModelo(int ordinal) {
  // An ordinal that names no known model gives an empty label value rather than failing.
  const auto modelo = ModeloDoOrdinal(ordinal);
  return modelo ? RegistroDoModelo(*modelo).modeloStr : std::string_view();
}

using Rotulos = std::initializer_list<std::pair<std::string_view, std::string_view>>;

}  // namespace

// The exposition text, written family by family.
class Exposicao {
 public:
  // Writes a family's two header lines; its samples have to follow before the next Familia call.
  void Familia(std::string_view nome, std::string_view tipo, std::string_view ajuda) {
    texto_ += "# HELP ";
    texto_ += nome;
    texto_ += ' ';
    texto_ += ajuda;
    texto_ += "\n# TYPE ";
    texto_ += nome;
    texto_ += ' ';
    texto_ += tipo;
    texto_ += '\n';
  }

  // For example Amostra("x", {{"a", "b"}}, "1") appends x{a="b"} 1; with no labels the braces are
  // left out.
  void Amostra(std::string_view nome, Rotulos rotulos, const std::string& valor) {
    texto_ += nome;
    if (rotulos.size() > 0) {
      texto_ += '{';
      bool primeiro = true;
      for (const auto& [rotulo, conteudo] : rotulos) {
        if (!primeiro) texto_ += ',';
        primeiro = false;
        texto_ += rotulo;
        texto_ += "=\"";
        texto_ += ValorRotulo(conteudo);
        texto_ += '"';
      }
      texto_ += '}';
    }
    texto_ += ' ';
    texto_ += valor;
    texto_ += '\n';
  }

  // Rvalue-qualified: the text is moved out, so it is taken once, at the end.
  std::string Texto() && { return std::move(texto_); }

 private:
  std::string texto_;
};

namespace {

void EscreverProcesso(Exposicao& e) {
  // Where the process figures cannot be had, all six process families are left out of the page.
  const auto figuras = FigurasDoProcesso();
  if (!figuras) return;
  e.Familia("process_start_time_seconds", "gauge",
            "Início do processo, em segundos desde 1970-01-01 UTC.");
  e.Amostra("process_start_time_seconds", {}, Numero(figuras->inicioSegundos));
  e.Familia("process_cpu_seconds_total", "counter", "Tempo de CPU do processo, em segundos.");
  e.Amostra("process_cpu_seconds_total", {}, Numero(figuras->cpuSegundos));
  e.Familia("process_resident_memory_bytes", "gauge", "Memória residente do processo (RSS).");
  e.Amostra("process_resident_memory_bytes", {}, Numero(figuras->memoriaResidenteBytes));
  e.Familia("process_virtual_memory_bytes", "gauge", "Memória virtual do processo.");
  e.Amostra("process_virtual_memory_bytes", {}, Numero(figuras->memoriaVirtualBytes));
  e.Familia("process_open_fds", "gauge", "Arquivos e conexões abertos pelo processo.");
  e.Amostra("process_open_fds", {}, Numero(figuras->arquivosAbertos));
  e.Familia("process_max_fds", "gauge", "Limite de arquivos abertos do processo.");
  e.Amostra("process_max_fds", {}, Numero(figuras->maximoArquivos));
}

}  // namespace

// Every weight from zero up is a reading; a negative value is matched against each known code, and
// any other negative is Outro.
ResultadoLeitura ResultadoDaLeitura(double peso) {
  if (peso >= 0) return ResultadoLeitura::Ok;
  if (peso == kPesoInstavel) return ResultadoLeitura::Instavel;
  if (peso == kPesoNegativo) return ResultadoLeitura::Negativo;
  if (peso == kSemLeitura) return ResultadoLeitura::SemLeitura;
  if (peso == kSobrecarga) return ResultadoLeitura::Sobrecarga;
  if (peso == kPesoLetraC) return ResultadoLeitura::LetraC;
  if (peso == kPesoLetraE) return ResultadoLeitura::LetraE;
  return ResultadoLeitura::Outro;
}

std::string_view RotuloDoResultado(ResultadoLeitura resultado) {
  return kRotulosResultado[Indice(resultado)];
}

TipoEnvioWebhook TipoDoEnvio(std::string_view tipo) {
  if (tipo == "Status") return TipoEnvioWebhook::Status;
  if (tipo == "TesteAPI") return TipoEnvioWebhook::TesteAPI;
  return TipoEnvioWebhook::Peso;
}

void ContagemRespostas::Contar(int status) {
  // 404 / 100 = 4, counted at porClasse[2]; 1xx and anything from 600 up is not counted.
  const int classe = status / 100;
  if (classe >= 2 && classe <= 5) porClasse[classe - 2].fetch_add(1, kRelaxado);
}

void Metricas::ContarLeitura(double peso, std::chrono::steady_clock::duration duracao) {
  leituras_[Indice(ResultadoDaLeitura(peso))].fetch_add(1, kRelaxado);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duracao).count();
  const double segundos = static_cast<double>(ns) / 1e9;
  std::size_t balde = 0;
  while (balde < kLimitesDuracaoLeitura.size() && segundos > kLimitesDuracaoLeitura[balde]) ++balde;
  duracoes_[balde].fetch_add(1, kRelaxado);
  // A negative duration adds 0 to the sum and is still counted in the first bucket.
  duracaoTotalNs_.fetch_add(static_cast<std::uint64_t>(ns > 0 ? ns : 0), kRelaxado);
}

void Metricas::ContarConexao(bool abriu) {
  if (!abriu) {
    // A failed opening counts only as a failure and never moves the count that tells connections
    // from reconnections.
    falhasConexao_.fetch_add(1, kRelaxado);
    return;
  }
  // The first opening of the process is its connection; every later one is a reconnection.
  if (aberturas_.fetch_add(1, kRelaxado) > 0) reconexoes_.fetch_add(1, kRelaxado);
}

void Metricas::ContarEnvioWebhook(TipoEnvioWebhook tipo, DesfechoEnvioWebhook desfecho) {
  enviosWebhook_[IndiceEnvio(tipo, desfecho)].fetch_add(1, kRelaxado);
}

void Metricas::ContarRecusa(MotivoRecusa motivo) {
  recusas_[Indice(motivo)].fetch_add(1, kRelaxado);
}

void Metricas::ContarZeroSemTerminador() {
  zerosSemTerminador_.fetch_add(1, kRelaxado);
}

std::uint64_t Metricas::Leituras(ResultadoLeitura resultado) const {
  return leituras_[Indice(resultado)].load(kRelaxado);
}

std::uint64_t Metricas::EnviosWebhook(TipoEnvioWebhook tipo, DesfechoEnvioWebhook desfecho) const {
  return enviosWebhook_[IndiceEnvio(tipo, desfecho)].load(kRelaxado);
}

std::uint64_t Metricas::Recusas(MotivoRecusa motivo) const {
  return recusas_[Indice(motivo)].load(kRelaxado);
}

std::string Metricas::Texto(const ContextoServico& contexto,
                            const std::vector<RespostasDaRota>& respostas) const {
  // Copied once, so the info labels and the scale's connection gauge come from the same settings.
  const TConfigBalanca balanca = contexto.ConfigBalanca.Copia();
  Exposicao e;
  EscreverInfo(e, contexto.NomeServico, balanca);
  EscreverLeituras(e);
  EscreverBalanca(e, balanca);
  EscreverWebhook(e, contexto.ConfigWebHook.Copia());
  EscreverRespostasHttp(e, respostas);
  EscreverRecusas(e);
  EscreverFluxo(e, contexto);
  EscreverProcesso(e);
  return std::move(e).Texto();
}

void Metricas::EscreverInfo(Exposicao& e, const std::string& servico,
                            const TConfigBalanca& balanca) const {
  e.Familia("tarvex_info", "gauge", "Versão do serviço, seu nome e a balança configurada.");
  // Label values go through ValorRotulo, so a quote or line feed in the service name or scale id
  // cannot break the line.
  e.Amostra("tarvex_info",
            {{"versao", VersaoExecutavel()},
             {"servico", servico},
             {"idbalanca", balanca.IdBalanca},
             {"modelo", NomeDoModelo(balanca.Modelo)}},
            "1");
}

void Metricas::EscreverLeituras(Exposicao& e) const {
  e.Familia("tarvex_leituras_total", "counter",
            "Leituras de peso pedidas à balança, pelo resultado de cada uma.");
  // Every result is written, zero counts included, so each series exists from the first page.
  for (std::size_t i = 0; i < kResultadosLeitura; ++i)
    e.Amostra("tarvex_leituras_total", {{"resultado", kRotulosResultado[i]}},
              Numero(leituras_[i].load(kRelaxado)));

  e.Familia("tarvex_leitura_duracao_seconds", "histogram",
            "Duração de cada leitura de peso pedida à balança, em segundos.");
  // Buckets are cumulative: per-bucket counts 3, 2, 1 are written as 3, 5, 6, each le counting the
  // readings at or below it.
  std::uint64_t acumulado = 0;
  for (std::size_t i = 0; i < duracoes_.size(); ++i) {
    acumulado += duracoes_[i].load(kRelaxado);
    const double limite = i < kLimitesDuracaoLeitura.size() ? kLimitesDuracaoLeitura[i] : INFINITY;
    e.Amostra("tarvex_leitura_duracao_seconds_bucket", {{"le", Numero(limite)}}, Numero(acumulado));
  }
  // Kept in nanoseconds and turned into seconds only here.
  e.Amostra("tarvex_leitura_duracao_seconds_sum", {},
            Numero(static_cast<double>(duracaoTotalNs_.load(kRelaxado)) / 1e9));
  // The buckets' own total, so the count always equals the last bucket.
  e.Amostra("tarvex_leitura_duracao_seconds_count", {}, Numero(acumulado));
}

void Metricas::EscreverBalanca(Exposicao& e, const TConfigBalanca& balanca) const {
  e.Familia("tarvex_balanca_conectada", "gauge",
            "1 quando o serviço está conectado à balança, 0 quando não.");
  // Only the exact text "Conectado" gives 1; any other status, empty included, gives 0.
  e.Amostra("tarvex_balanca_conectada", {}, balanca.Status == "Conectado" ? "1" : "0");
  e.Familia("tarvex_balanca_reconexoes_total", "counter",
            "Vezes que a balança foi aberta de novo depois da primeira conexão.");
  e.Amostra("tarvex_balanca_reconexoes_total", {}, Numero(reconexoes_.load(kRelaxado)));
  e.Familia("tarvex_balanca_falhas_conexao_total", "counter",
            "Tentativas de abrir a balança que falharam.");
  e.Amostra("tarvex_balanca_falhas_conexao_total", {}, Numero(falhasConexao_.load(kRelaxado)));
  e.Familia("tarvex_zeros_sem_terminador_total", "counter",
            "Zeros que o monitor não confirmou porque a resposta não trazia o CaracterTerminator.");
  e.Amostra("tarvex_zeros_sem_terminador_total", {}, Numero(zerosSemTerminador_.load(kRelaxado)));
}

void Metricas::EscreverWebhook(Exposicao& e, const TConfigWebHook& webhook) const {
  e.Familia("tarvex_webhook_envios_total", "counter",
            "Envios ao webhook (todas as tentativas de um envio contam como um), por tipo e "
            "desfecho.");
  // Every type and outcome pair is written, zeros included, in the same row-major order
  // IndiceEnvio uses.
  for (std::size_t t = 0; t < std::size(kRotulosTipoEnvio); ++t)
    for (std::size_t d = 0; d < std::size(kRotulosDesfecho); ++d)
      e.Amostra("tarvex_webhook_envios_total",
                {{"tipo", kRotulosTipoEnvio[t]}, {"resultado", kRotulosDesfecho[d]}},
                Numero(enviosWebhook_[t * std::size(kRotulosDesfecho) + d].load(kRelaxado)));
  e.Familia("tarvex_webhook_offline", "gauge",
            "1 enquanto o webhook não responde (os envios fazem uma tentativa só), 0 quando "
            "responde.");
  // Read from the copy of the webhook settings taken in Texto.
  e.Amostra("tarvex_webhook_offline", {}, webhook.APIOffline ? "1" : "0");
}

void Metricas::EscreverRespostasHttp(Exposicao& e,
                                     const std::vector<RespostasDaRota>& respostas) const {
  e.Familia("tarvex_http_respostas_total", "counter",
            "Respostas da API por rota e classe de status, das rotas que já responderam; rota "
            "\"outra\" para os caminhos e métodos sem rota.");
  for (const RespostasDaRota& rota : respostas) {
    // A route shows once it has answered, then with every class, so the first answer of a
    // class is a change from 0 that a rate sees.
    if (std::all_of(rota.PorClasse.begin(), rota.PorClasse.end(), [](auto n) { return n == 0; }))
      continue;
    // PorClasse[c] follows kClasses[c], 2xx first.
    for (std::size_t c = 0; c < std::size(kClasses); ++c)
      e.Amostra("tarvex_http_respostas_total",
                {{"metodo", rota.Metodo}, {"rota", rota.Caminho}, {"classe", kClasses[c]}},
                Numero(rota.PorClasse[c]));
  }
}

void Metricas::EscreverRecusas(Exposicao& e) const {
  e.Familia("tarvex_api_recusas_total", "counter",
            "Pedidos recusados pelo token da API (TokenAPI), por motivo.");
  for (std::size_t i = 0; i < std::size(kRotulosRecusa); ++i)
    e.Amostra("tarvex_api_recusas_total", {{"motivo", kRotulosRecusa[i]}},
              Numero(recusas_[i].load(kRelaxado)));
}

void Metricas::EscreverFluxo(Exposicao& e, const ContextoServico& contexto) const {
  e.Familia("tarvex_fluxo_assinantes", "gauge",
            "Assinantes do fluxo de eventos de peso (SSE e WebSocket) abertos agora.");
  // With no hub (the scale service running alone) the gauge is 0.
  const auto central = CentralEventos(contexto);
  e.Amostra("tarvex_fluxo_assinantes", {},
            Numero(static_cast<std::uint64_t>(central ? central->Assinantes() : 0)));
}

}  // namespace tarvex
