#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// What the service counts for a monitoring system, served as text by GET "/metrics". Each
// counter is a plain atomic bumped where the thing happens; nothing is locked or formatted until
// a scrape asks, so counting costs the scale, the webhook and the HTTP answers next to nothing.

// The kinds of weight reading, by the code the scale layer gives (kilograms: "ok").
enum class ResultadoLeitura {
  Ok,
  Instavel,
  Negativo,
  SemLeitura,
  Sobrecarga,
  LetraC,
  LetraE,
  Outro
};
inline constexpr std::size_t kResultadosLeitura = 8;
ResultadoLeitura ResultadoDaLeitura(double peso);
std::string_view RotuloDoResultado(ResultadoLeitura resultado);

enum class TipoEnvioWebhook { Peso, Status, TesteAPI };
// Accepted with a 2xx code, answered with another code, or not answered at all.
enum class DesfechoEnvioWebhook { Aceito, Recusado, SemResposta };
// The webhook client's own name of a send ("Peso", "Status", "TesteAPI").
TipoEnvioWebhook TipoDoEnvio(std::string_view tipo);

enum class MotivoRecusa { SemToken, Malformado, TokenInvalido, Bloqueado };

// Answers of one route by status class (2xx to 5xx).
struct ContagemRespostas {
  std::array<std::atomic<std::uint64_t>, 4> porClasse{};
  void Contar(int status);
};

// A route's counts as a scrape reads them.
struct RespostasDaRota {
  std::string Metodo;
  std::string Caminho;
  std::array<std::uint64_t, 4> PorClasse;
};

// Upper bounds of the read-duration buckets, in seconds: a read costs the model's protocol
// wait (200 ms for most) plus the scale's answer, and a silent scale its whole time-out.
inline constexpr std::array<double, 11> kLimitesDuracaoLeitura = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3,
                                                                  0.5,  1,   2.5,  5,   10};

// The exposition text being written (metricas.cpp).
class Exposicao;
struct TConfigBalanca;
struct TConfigWebHook;
struct ContextoServico;

class Metricas {
 public:
  void ContarLeitura(double peso, std::chrono::steady_clock::duration duracao);
  void ContarConexao(bool abriu);
  void ContarEnvioWebhook(TipoEnvioWebhook tipo, DesfechoEnvioWebhook desfecho);
  void ContarRecusa(MotivoRecusa motivo);
  // A zero the monitor did not believe because the answer lacked the configured terminator.
  void ContarZeroSemTerminador();

  std::uint64_t Leituras(ResultadoLeitura resultado) const;
  std::uint64_t EnviosWebhook(TipoEnvioWebhook tipo, DesfechoEnvioWebhook desfecho) const;
  std::uint64_t Recusas(MotivoRecusa motivo) const;

  // The exposition text (format 0.0.4) of every metric: these counters, the scale's and the
  // webhook's state from the configuration records, `respostas`, and the process's own figures.
  std::string Texto(const ContextoServico& contexto,
                    const std::vector<RespostasDaRota>& respostas) const;

 private:
  // One writer per family of the text.
  void EscreverInfo(Exposicao& e, const std::string& servico, const TConfigBalanca& balanca) const;
  void EscreverLeituras(Exposicao& e) const;
  void EscreverBalanca(Exposicao& e, const TConfigBalanca& balanca) const;
  void EscreverWebhook(Exposicao& e, const TConfigWebHook& webhook) const;
  void EscreverRespostasHttp(Exposicao& e, const std::vector<RespostasDaRota>& respostas) const;
  void EscreverRecusas(Exposicao& e) const;
  void EscreverFluxo(Exposicao& e, const ContextoServico& contexto) const;

  std::array<std::atomic<std::uint64_t>, kResultadosLeitura> leituras_{};
  // Per bucket, not cumulative (the text adds them up); the last one is past every bound.
  std::array<std::atomic<std::uint64_t>, kLimitesDuracaoLeitura.size() + 1> duracoes_{};
  std::atomic<std::uint64_t> duracaoTotalNs_{0};
  std::atomic<std::uint64_t> aberturas_{0};
  std::atomic<std::uint64_t> reconexoes_{0};
  std::atomic<std::uint64_t> falhasConexao_{0};
  std::array<std::atomic<std::uint64_t>, 9> enviosWebhook_{};
  std::array<std::atomic<std::uint64_t>, 4> recusas_{};
  std::atomic<std::uint64_t> zerosSemTerminador_{0};
};

// The content type of the exposition text.
inline constexpr const char* kTipoMetricas = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace tarvex
