/*
 * Sends the scale's weight and status to an HTTP webhook and tracks whether the endpoint is
 * online. EnviarParaAPI builds one request from the base URL, a resource path, the token and an
 * optional JSON body, sends it up to three times through TentarPedidoWebhook, counts the outcome
 * in the metrics and switches the offline flag in ConfigWebHook, logging only the changes.
 * EnviarStatus first tests the API with a bodyless request and sends only a status that changed
 * since the last one notified; EnviarPeso sends whenever the URL and the weight endpoint are set.
 */
#include "service/saidas/webhook_service.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "base/conversoes.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/metricas.h"
#include "service/saidas/webhook_transporte.h"

namespace tarvex {

namespace {

// Serves both as the send type and as the resource path of the connectivity test, which gets one
// attempt and no success or failure log.
const std::string kTesteAPI = "TesteAPI";

bool TemEsquema(const std::string& endereco) {
  const auto separador = endereco.find("://");
  if (separador == std::string::npos || separador == 0) return false;
  for (std::size_t i = 0; i < separador; ++i) {
    const auto c = static_cast<unsigned char>(endereco[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return std::isalpha(static_cast<unsigned char>(endereco[0])) != 0;
}

bool TemControleOuEspaco(const std::string& texto) {
  for (char c : texto)
    if (static_cast<unsigned char>(c) <= 32 || c == 127) return true;
  return false;
}

// Bytes that may not stand in an address as they are (blanks, controls, letters past ASCII)
// go out as "%XX"; a "%" already there is kept, as the address may be encoded already.
std::string CodificarCaminho(const std::string& caminho) {
  static const char* const kHexa = "0123456789ABCDEF";
  std::string codificado;
  for (char letra : caminho) {
    const auto c = static_cast<unsigned char>(letra);
    if (c <= 32 || c >= 127 ||
        std::string_view("\"<>\\^`{|}").find(letra) != std::string_view::npos) {
      // One escape per byte, e.g. a space gives %20 and a UTF-8 "é" gives %C3%A9.
      codificado += '%';
      codificado += kHexa[c >> 4];
      codificado += kHexa[c & 15];
    } else {
      codificado += letra;
    }
  }
  return codificado;
}

// Only http and https are sent. A host with blanks or control characters is refused: it would
// be copied into the Host header and split the request.
PedidoWebhook SepararEndereco(const std::string& endereco) {
  const auto separador = endereco.find("://");
  // Compared in lower case; UnirEndereco always leaves a "://" in the address.
  const std::string esquema = Minusculas(endereco.substr(0, separador));
  if (esquema != "http" && esquema != "https")
    throw std::invalid_argument("Protocolo não suportado no endereço: " + endereco);
  const auto inicio = separador + 3;
  // The authority ends at the first "/", "?" or "#", or at the end of the address.
  const auto fim = endereco.find_first_of("/?#", inicio);
  const std::string autoridade = endereco.substr(inicio, fim - inicio);
  if (autoridade.empty() || TemControleOuEspaco(autoridade))
    throw std::invalid_argument("Endereço inválido: " + endereco);
  std::string caminho = fim == std::string::npos ? "" : endereco.substr(fim);
  caminho.erase(std::min(caminho.find('#'), caminho.size()));
  if (caminho.empty() || caminho[0] != '/') caminho.insert(0, "/");
  // Only the path is percent-encoded; the scheme and authority go out as they are.
  return {esquema + "://" + autoridade + CodificarCaminho(caminho), {}, {}};
}

// A line break in the token would add headers of its own to the request.
void ValidarToken(const std::string& token) {
  // Tab is allowed; any other C0 control or DEL fails the whole send through the handler in
  // EnviarParaAPI.
  for (char c : token)
    if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127)
      throw std::invalid_argument("Token do webhook contém caracteres de controle");
}

PedidoWebhook PrepararPedido(const std::string& url, const std::string& recurso,
                             const std::string& token, const std::optional<ObjetoJson>& corpo) {
  // A blank URL is an exception, which EnviarParaAPI records as the send's error.
  if (Aparar(url).empty()) throw std::invalid_argument("URL do webhook não informada");
  PedidoWebhook pedido = SepararEndereco(UnirEndereco(url, recurso));
  pedido.cabecalhos.push_back("Accept-Charset: UTF-8");
  if (!token.empty()) {
    ValidarToken(token);
    pedido.cabecalhos.push_back("Authorization: Bearer " + token);
  }
  pedido.cabecalhos.push_back("Content-Type: application/json");
  // Each call has a client of its own and closes its connection; the endpoint is told so.
  pedido.cabecalhos.push_back("Connection: close");
  // A body is sent at once, never held back for a "100 Continue" the endpoint may not send.
  pedido.cabecalhos.push_back("Expect:");
  if (corpo) pedido.corpo = corpo->Escrever(FormaJson::Webhook);
  return pedido;
}

void MarcarOnline(ContextoServico& contexto) {
  std::string url;
  const bool estavaOffline = contexto.ConfigWebHook.Alterar([&url](TConfigWebHook& c) {
    c.APIOffline = false;
    url = c.URL;
    // APIOfflineOld holds the last state that was logged; exchange returns it, so only a change
    // from offline to online is logged.
    return std::exchange(c.APIOfflineOld, false);
  });
  if (estavaOffline) GravarLog(contexto, "API(WebHook) está Online - URL: " + url);
}

void MarcarOffline(ContextoServico& contexto, const std::string& erro) {
  std::string url;
  const bool estavaOnline = contexto.ConfigWebHook.Alterar([&url](TConfigWebHook& c) {
    c.APIOffline = true;
    url = c.URL;
    return !std::exchange(c.APIOfflineOld, true);
  });
  // Logged only on a change from online to offline, with the error that caused it.
  if (estavaOnline)
    GravarLog(contexto, "API(WebHook) está OffLine - URL: " + url + " - Erro: " + erro);
}

bool Sucesso(int status) {
  return status >= 200 && status <= 299;
}

// As the log tells it: a send that kept an error went unanswered, even when a later attempt
// was answered.
DesfechoEnvioWebhook Desfecho(bool ok, const ResultadoTentativa& ultima, const std::string& erro) {
  if (ok) return DesfechoEnvioWebhook::Aceito;
  // An answered last attempt still counts as no answer if an earlier one had an error, e.g. a time
  // out then a 500 gives SemResposta.
  if (ultima.status > 0 && erro.empty()) return DesfechoEnvioWebhook::Recusado;
  return DesfechoEnvioWebhook::SemResposta;
}

ObjetoJson CorpoPeso(const ContextoServico& contexto, const std::string& ocupacao, double peso,
                     double pesoAnterior, const TConfigWebHook& webhook) {
  // Each configuration is copied once, so the body is built from a single snapshot of each.
  const auto service = contexto.ConfigService.Copia();
  const auto balanca = contexto.ConfigBalanca.Copia();
  ObjetoJson corpo;
  corpo.Texto("versao", service.Versao)
      .Texto("idintegracao", webhook.IdIntegracao)
      .Texto("idbalanca", balanca.IdBalanca)
      .Numero("peso", peso)
      .Numero("pesoAnterior", pesoAnterior)
      .Logico("compararPesoAnterior", balanca.CompararPesoAnterior);
  if (!ocupacao.empty()) corpo.Texto("ocupacaoBalanca", ocupacao);
  corpo.Texto("monitorarBalanca", service.MonitorarBalancaManual ? "Servico" : "Balanca");
  return corpo;
}

// Takes the status being notified as the last one notified, and builds its body from the
// same snapshot, so the body and StatusOld always agree.
ObjetoJson AssumirStatus(ContextoServico& contexto, const std::string& mensagem,
                         const TConfigWebHook& webhook) {
  const auto balanca = contexto.ConfigBalanca.Alterar([](TConfigBalanca& c) {
    c.StatusOld = c.Status;
    return c;
  });
  ObjetoJson corpo;
  corpo.Texto("versao", contexto.ConfigService.Copia().Versao)
      .Texto("idintegracao", webhook.IdIntegracao)
      .Texto("idbalanca", balanca.IdBalanca)
      .Texto("status", balanca.Status)
      .Texto("ocupacao", balanca.Ocupacao)
      .Texto("mensagem", mensagem);
  return corpo;
}

}  // namespace

std::string UnirEndereco(const std::string& url, const std::string& recurso) {
  std::string base = Aparar(url);
  if (!TemEsquema(base)) base.insert(0, "http://");
  if (base.back() == '/') base.pop_back();
  const bool juntoDaBase =
      !recurso.empty() && std::string_view("/?#").find(recurso[0]) != std::string_view::npos;
  return base + (juntoDaBase ? "" : "/") + recurso;
}

bool EnviarParaAPI(ContextoServico& contexto, const std::string& tipo, const std::string& url,
                   const std::string& recurso, const std::optional<ObjetoJson>& corpo) {
  const auto opcoes = contexto.OpcoesWebhook.Copia();
  const auto webhook = contexto.ConfigWebHook.Copia();
  // The test, and any send while the API is already offline, get a single attempt, so a dead
  // endpoint adds no further pauses to each reading.
  const int tentativas = (tipo == kTesteAPI || webhook.APIOffline) ? 1 : 3;
  bool ok = false;
  std::string erro;
  ResultadoTentativa ultima;
  try {
    const PedidoWebhook pedido = PrepararPedido(url, recurso, webhook.Token, corpo);
    for (int i = 1; i <= tentativas; ++i) {
      ultima = TentarPedidoWebhook(pedido, opcoes);
      // An error from any attempt stays recorded; any answered attempt marks the API online, even
      // one that is not 2xx.
      if (!ultima.erro.empty()) {
        erro = ultima.erro;
      } else {
        MarcarOnline(contexto);
        if (Sucesso(ultima.status)) {
          ok = true;
          if (tipo != kTesteAPI)
            GravarLog(contexto, tipo + " enviado com sucesso para API na tentativa " +
                                    std::to_string(i) +
                                    ". Código Retorno: " + std::to_string(ultima.status));
          break;
        }
      }
      // With three attempts, every failed one is followed by pausaEntreTentativas, the last one
      // included.
      if (tentativas > 1) std::this_thread::sleep_for(opcoes.pausaEntreTentativas);
    }
  } catch (const std::exception& e) {
    erro = e.what();
  }
  contexto.MetricasDoServico.ContarEnvioWebhook(TipoDoEnvio(tipo), Desfecho(ok, ultima, erro));
  if (ok) return true;
  // Offline is set when nothing was answered or an attempt had an error; a plain refusal such as
  // 404 leaves the API online.
  if (ultima.status <= 0 || !erro.empty()) MarcarOffline(contexto, erro);
  if (tipo == kTesteAPI) return false;
  if (!erro.empty())
    GravarLog(contexto, tipo + " não foi enviado para API. Falha após 3 tentativas. Erro: " + erro);
  else
    GravarLog(contexto,
              tipo + " da balança não foi enviado para API. Falha após 3 tentativas. Resposta: " +
                  std::to_string(ultima.status) + " - " + ultima.corpo);
  return false;
}

bool EnviarPeso(ContextoServico& contexto, const std::string& ocupacao, double peso,
                double pesoAnterior) {
  // The occupancy is handed to RegistrarOcupacao before the configuration check, so this happens
  // even with no webhook set.
  RegistrarOcupacao(contexto, ocupacao);
  const auto webhook = contexto.ConfigWebHook.Copia();
  if (Aparar(webhook.URL).empty() || Aparar(webhook.EndpointEnvioPeso).empty()) return false;
  return EnviarParaAPI(contexto, "Peso", webhook.URL, webhook.EndpointEnvioPeso,
                       CorpoPeso(contexto, ocupacao, peso, pesoAnterior, webhook));
}

void EnviarStatus(ContextoServico& contexto, const std::string& mensagem) {
  const auto webhook = contexto.ConfigWebHook.Copia();
  if (webhook.EndpointEnvioStatus.empty() || webhook.URL.empty()) return;
  const auto balanca = contexto.ConfigBalanca.Copia();
  // StatusOld moves on only in AssumirStatus, after the test passes, so a status whose test fails
  // is tried again on the next call.
  if (balanca.Status == balanca.StatusOld) return;
  if (!TestarAPI(contexto)) return;
  EnviarParaAPI(contexto, "Status", webhook.URL, webhook.EndpointEnvioStatus,
                AssumirStatus(contexto, mensagem, webhook));
}

bool TestarAPI(ContextoServico& contexto) {
  const std::string url = contexto.ConfigWebHook.Copia().URL;
  if (url.empty()) return false;
  // The test goes to <URL>/TesteAPI with no body.
  return EnviarParaAPI(contexto, kTesteAPI, url, kTesteAPI, std::nullopt);
}

SaidasDaBalanca SaidasParaWebhook(ContextoServico& contexto) {
  // contexto is captured by reference, so it must outlive the returned callbacks; weights sent
  // from here carry an empty occupancy and a previous weight of 0.
  return {.AvisarStatus =
              [&contexto](const std::string& mensagem) { EnviarStatus(contexto, mensagem); },
          .AvisarPeso = [&contexto](double peso) { EnviarPeso(contexto, "", peso, 0); }};
}

}  // namespace tarvex
