// The webhook's transport on WinHTTP: the system's certificate store and proxy settings.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "base/texto_windows.h"
#include "service/saidas/webhook_transporte.h"

namespace tarvex {
namespace {

// One deleter for every WinHTTP handle. The session, connection and request Alcas are declared in
// that order, so they close in reverse: the request first, the session last.
struct FecharWinHttp {
  void operator()(void* h) const { ::WinHttpCloseHandle(h); }
};
using Alca = std::unique_ptr<void, FecharWinHttp>;

// `conectou` is true once the request was sent, so a connection error after that means the answer
// was lost. Example: ERROR_WINHTTP_TIMEOUT after sending gives "Tempo esgotado aguardando a
// resposta", and before it "Tempo esgotado ao conectar". Codes not listed keep their number in the
// text.
std::string TextoDoErro(DWORD erro, bool conectou) {
  switch (erro) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return conectou ? "Falha ao ler a resposta" : "Não foi possível conectar ao endereço";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Não foi possível resolver o nome do servidor";
    case ERROR_WINHTTP_TIMEOUT:
      return conectou ? "Tempo esgotado aguardando a resposta" : "Tempo esgotado ao conectar";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "Falha ao ler a resposta";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "Falha na conexão segura (SSL)";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return "Falha no envio: endereço inválido";
    default:
      return "Falha no envio: erro " + std::to_string(erro) + " do WinHTTP";
  }
}

// WinHttpSetTimeouts takes int milliseconds, so the count is held to 1..INT32_MAX: 0 ms becomes 1,
// and 3,000,000,000 ms becomes 2,147,483,647.
int Milissegundos(std::chrono::milliseconds limite) {
  return static_cast<int>(std::clamp<long long>(limite.count(), 1, INT32_MAX));
}

}  // namespace

// Every limit of WinHTTP bounds one step; the connection's covers the name lookup too.
ResultadoTentativa TentarPedidoWebhook(const PedidoWebhook& pedido,
                                       const OpcoesClienteWebhook& opcoes) {
  const std::wstring endereco = Largo(pedido.endereco);
  URL_COMPONENTS partes{};
  partes.dwStructSize = sizeof partes;
  partes.dwHostNameLength = partes.dwUrlPathLength = partes.dwExtraInfoLength =
      partes.dwSchemeLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(endereco.c_str(), 0, 0, &partes))
    return {0, {}, TextoDoErro(::GetLastError(), false)};
  const std::wstring host(partes.lpszHostName, partes.dwHostNameLength);
  std::wstring caminho(partes.lpszUrlPath, partes.dwUrlPathLength);
  caminho.append(partes.lpszExtraInfo, partes.dwExtraInfoLength);
  // An address with no path at all is sent as "/".
  if (caminho.empty()) caminho = L"/";

  // WINHTTP_ACCESS_TYPE_DEFAULT_PROXY takes the proxy that WinHTTP is configured with on the
  // system.
  Alca sessao(::WinHttpOpen(L"ServiceTarvex", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!sessao) return {0, {}, "Falha ao criar o cliente HTTP"};
  const int conexao = Milissegundos(opcoes.limiteConexao);
  // The name lookup and the connect get limiteConexao; each send and each receive gets
  // limiteTroca.
  const int troca = Milissegundos(opcoes.limiteTroca);
  ::WinHttpSetTimeouts(sessao.get(), conexao, conexao, troca, troca);
  Alca servidor(::WinHttpConnect(sessao.get(), host.c_str(), partes.nPort, 0));
  if (!servidor) return {0, {}, TextoDoErro(::GetLastError(), false)};
  // The scheme parsed from the address decides TLS; the port came from the address or from the
  // scheme's default.
  const bool seguro = partes.nScheme == INTERNET_SCHEME_HTTPS;
  Alca requisicao(::WinHttpOpenRequest(servidor.get(), L"POST", caminho.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       seguro ? WINHTTP_FLAG_SECURE : 0));
  if (!requisicao) return {0, {}, TextoDoErro(::GetLastError(), false)};
  // Each call has a client of its own and closes its connection.
  DWORD semManter = WINHTTP_DISABLE_KEEP_ALIVE;
  ::WinHttpSetOption(requisicao.get(), WINHTTP_OPTION_DISABLE_FEATURE, &semManter,
                     sizeof semManter);
  std::wstring cabecalhos;
  for (const std::string& cabecalho : pedido.cabecalhos) {
    // WinHTTP sends no "Expect" and keeps its own "Connection" line.
    const auto doisPontos = cabecalho.find(':');
    // Names compare case-sensitively on the whole text before ':'; a header with no ':' is
    // compared as its whole text.
    const std::string nome = cabecalho.substr(0, doisPontos);
    if (nome == "Expect" || nome == "Connection") continue;
    cabecalhos += Largo(cabecalho) + L"\r\n";
  }
  bool conectou = false;
  // The assignment inside the chain runs only after WinHttpSendRequest succeeds, so a failure in
  // WinHttpReceiveResponse is reported as a failure of the answer. The body goes in this one call,
  // with its total length equal to the part sent, so no WinHttpWriteData follows.
  const bool enviado = ::WinHttpSendRequest(requisicao.get(), cabecalhos.c_str(),
                                            static_cast<DWORD>(cabecalhos.size()),
                                            const_cast<char*>(pedido.corpo.data()),
                                            static_cast<DWORD>(pedido.corpo.size()),
                                            static_cast<DWORD>(pedido.corpo.size()), 0) &&
                       (conectou = true) && ::WinHttpReceiveResponse(requisicao.get(), nullptr);
  if (!enviado) return {0, {}, TextoDoErro(::GetLastError(), conectou)};

  ResultadoTentativa resultado;
  // If the status query fails, the status stays 0.
  DWORD status = 0;
  DWORD tamanho = sizeof status;
  ::WinHttpQueryHeaders(requisicao.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &tamanho, WINHTTP_NO_HEADER_INDEX);
  resultado.status = static_cast<int>(status);
  // Reading continues past the cap so the whole answer is drained, but only the first
  // kMaximoCorpoResposta bytes are kept. A failed read, or a read of zero bytes at the end, stops
  // the loop with what was kept.
  for (;;) {
    char bloco[4096];
    DWORD lidos = 0;
    if (!::WinHttpReadData(requisicao.get(), bloco, sizeof bloco, &lidos) || lidos == 0) break;
    resultado.corpo.append(
        bloco, std::min<std::size_t>(lidos, kMaximoCorpoResposta - std::min(resultado.corpo.size(),
                                                                            kMaximoCorpoResposta)));
  }
  return resultado;
}

}  // namespace tarvex
