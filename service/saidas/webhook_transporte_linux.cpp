// The webhook's transport on libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "service/saidas/webhook_transporte.h"

namespace tarvex {
namespace {

// libcurl is set up once per process, before any client, whichever service makes it.
void IniciarCurl() {
  // call_once makes curl_global_init run a single time, even when several threads post their first
  // request at once, and always before this call's curl_easy_init.
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Write callback: curl passes each chunk with an item size of 1, so `tamanho` is its byte count.
// Bytes past kMaximoCorpoResposta are dropped but still reported as taken, because returning less
// would make curl abort the transfer with an error. Example: 65,000 bytes kept, a 2,000-byte chunk
// and a limit of 65,536 append 536; any later chunk appends 0.
std::size_t GuardarResposta(char* dados, std::size_t, std::size_t tamanho, void* destino) {
  auto& corpo = *static_cast<std::string*>(destino);
  corpo.append(dados, std::min(tamanho, kMaximoCorpoResposta -
                                            std::min(corpo.size(), kMaximoCorpoResposta)));
  return tamanho;
}

// `conectou` splits a timeout into the connect phase and the answer phase. The default case
// prefers the text curl wrote to its error buffer and falls back to the code's generic text when
// the buffer is empty.
std::string TextoDoErro(CURLcode erro, bool conectou, const char* detalhe) {
  switch (erro) {
    case CURLE_COULDNT_CONNECT:
      return "Não foi possível conectar ao endereço";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Não foi possível resolver o nome do servidor";
    case CURLE_OPERATION_TIMEDOUT:
      return conectou ? "Tempo esgotado aguardando a resposta" : "Tempo esgotado ao conectar";
    case CURLE_SEND_ERROR:
      return "Falha ao enviar a requisição";
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
      return "Falha ao ler a resposta";
    case CURLE_SSL_CONNECT_ERROR:
      return "Falha na conexão segura (SSL)";
    case CURLE_SSL_CACERT_BADFILE:
      return "Falha ao carregar os certificados confiáveis";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "Certificado do servidor não reconhecido";
    default:
      return std::string("Falha no envio: ") + (*detalhe ? detalhe : curl_easy_strerror(erro));
  }
}

struct LiberarCurl {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};

}  // namespace

// Proxies come from the environment (http_proxy, https_proxy, no_proxy).
ResultadoTentativa TentarPedidoWebhook(const PedidoWebhook& pedido,
                                       const OpcoesClienteWebhook& opcoes) {
  IniciarCurl();
  std::unique_ptr<CURL, LiberarCurl> curl(curl_easy_init());
  if (!curl) return {0, {}, "Falha ao criar o cliente HTTP"};
  std::unique_ptr<curl_slist, LiberarCurl> cabecalhos;
  for (const std::string& cabecalho : pedido.cabecalhos) {
    curl_slist* lista = curl_slist_append(cabecalhos.get(), cabecalho.c_str());
    if (!lista) return {0, {}, "Falha ao preparar a requisição"};
    // curl_slist_append returns the list's head, and after the first header that is the pointer
    // already held; release() comes first so that reset() does not free the list it is about to
    // store. When append fails, the old list is still owned and is freed on return.
    cabecalhos.release();
    cabecalhos.reset(lista);
  }
  ResultadoTentativa resultado;
  char detalhe[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, pedido.endereco.c_str());
  // Only http and https are accepted, so an address with any other scheme fails in
  // curl_easy_perform instead of being fetched.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // With NOSIGNAL curl uses no signals for its timeouts, which lets calls on several threads run
  // at once.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opcoes.limiteConexao.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(opcoes.limiteTroca.count()));
  if (!opcoes.certificadosConfiaveis.empty())
    curl_easy_setopt(c, CURLOPT_CAINFO, opcoes.certificadosConfiaveis.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // POSTFIELDS keeps a pointer, not a copy, so pedido.corpo must outlive curl_easy_perform. The
  // explicit size sends a body holding NUL bytes whole, and an empty body as a zero-length POST.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, pedido.corpo.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pedido.corpo.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, GuardarResposta);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &resultado.corpo);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe);
  const CURLcode erro = curl_easy_perform(c);
  if (erro != CURLE_OK) {
    curl_off_t conectado = 0;
    // The connect time stays 0 when no connection was made, so a timeout with 0 here reads as
    // "Tempo esgotado ao conectar".
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conectado);
    return {0, {}, TextoDoErro(erro, conectado > 0, detalhe)};
  }
  // Any HTTP status, 4xx and 5xx included, comes back with an empty erro; judging the code is left
  // to the caller.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  resultado.status = static_cast<int>(status);
  return resultado;
}

}  // namespace tarvex
