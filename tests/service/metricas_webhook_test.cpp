/*
 * Checks in-process that the weight counter of the service's webhook metrics records the outcome
 * of each EnviarPeso call. The WebhookTeste fixture and the shared test context supply the
 * configuration and MetricasDoServico. Each case points the webhook at the local receiver with
 * scripted answers, or at a port that refuses connections. It then snapshots all three outcome
 * counters, sends once, and compares.
 */
#include <string>
#include <vector>

#include "service/nucleo/metricas.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/webhook_apoio.h"

namespace tarvex::teste {
namespace {

using MetricasWebhook = WebhookTeste;

std::uint64_t EnviosDePeso(DesfechoEnvioWebhook desfecho) {
  return teste::ContextoDoTeste().MetricasDoServico.EnviosWebhook(TipoEnvioWebhook::Peso, desfecho);
}

// Each send counts once, whatever its attempts, under the outcome the log tells.
TEST_F(MetricasWebhook, CadaEnvioContaUmaVezPeloDesfecho) {
  struct Caso {
    const char* nome;
    std::vector<RespostaReceptor> respostas;  // none: the address refuses the connection
    DesfechoEnvioWebhook desfecho;
  };
  const Caso casos[] = {
      {"aceito", {{.status = 200}}, DesfechoEnvioWebhook::Aceito},
      {"aceito na segunda tentativa",
       {{.status = 500, .corpo = "ocupado"}, {.status = 201}},
       DesfechoEnvioWebhook::Aceito},
      {"recusado nas tres", {{.status = 404, .corpo = "nao"}}, DesfechoEnvioWebhook::Recusado},
      {"sem resposta", {}, DesfechoEnvioWebhook::SemResposta},
  };
  const DesfechoEnvioWebhook todos[] = {DesfechoEnvioWebhook::Aceito,
                                        DesfechoEnvioWebhook::Recusado,
                                        DesfechoEnvioWebhook::SemResposta};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The URL is rewritten for every case, so a refused-port case never leaks into the next one.
    AlterarWebhook([&](TConfigWebHook& w) {
      w.APIOffline = false;
      w.URL = caso.respostas.empty() ? "http://127.0.0.1:" + std::to_string(PortaRecusada())
                                     : receptor_.Endereco();
    });
    if (!caso.respostas.empty()) receptor_.Responder("/peso", caso.respostas);
    std::uint64_t antes[3];
    // Snapshots are taken per case, so earlier cases' counts do not matter.
    for (auto d : todos) antes[static_cast<int>(d)] = EnviosDePeso(d);

    EnviarPeso(teste::ContextoDoTeste(), "ocupado", 1.5, 0);

    // Only the case's own outcome rises, by exactly one, while the other two stay put. For
    // example, "aceito na segunda tentativa" adds one Aceito despite the 500 on its first attempt.
    for (auto d : todos)
      EXPECT_EQ(EnviosDePeso(d), antes[static_cast<int>(d)] + (d == caso.desfecho ? 1 : 0))
          << static_cast<int>(d);
  }
}

}  // namespace
}  // namespace tarvex::teste
