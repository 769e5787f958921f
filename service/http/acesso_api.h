#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/http/roteador.h"
#include "service/nucleo/contexto.h"

namespace tarvex {

// The API document, its page and the page's files, the live weight page and its browser client:
// served to anyone, so a browser can open the pages, which ask for the token themselves.
bool CaminhoLivre(std::string_view caminho);

// Compares every byte whatever the first difference, so the time taken tells nothing of how much
// of a guess was right.
bool TokensIguais(std::string_view recebido, std::string_view esperado);

// The token of an "Authorization" value of the form "Bearer <token>" (the scheme in any letter
// case); nothing when the value is another scheme or has no token.
std::optional<std::string_view> TokenDoCabecalho(std::string_view valor);

// How many wrong tokens an address may send, and for how long it is held back after them.
struct LimitesAcesso {
  std::size_t tentativas = 5;
  std::chrono::seconds janela{60};
  std::chrono::seconds bloqueio{60};
  // Addresses remembered at once; past it the one idle the longest is forgotten, so a client
  // with many addresses cannot make the table grow without end.
  std::size_t enderecos = 4096;
};

// Who may use the API when a token is configured. Each refusal is a line in the service log with
// the client's address; an address that sends `tentativas` wrong tokens within `janela` is
// refused with 429 for `bloqueio`, whatever it sends meanwhile.
class ControleAcesso {
 public:
  using Relogio = std::chrono::steady_clock;

  // `token` empty: the API is open and Avaliar lets everything through.
  // `contexto`: the service whose log tells the refusals and whose metrics count them; none,
  // neither.
  explicit ControleAcesso(std::string token, LimitesAcesso limites = {},
                          ContextoServico* contexto = nullptr);

  // The refusal to send, or nothing when the request may go on. `autorizacao` is the request's
  // Authorization value; nothing when it sent none. `pedido` names the request in the log.
  std::optional<RespostaHttp> Avaliar(const std::string& endereco, std::string_view pedido,
                                      std::optional<std::string_view> autorizacao,
                                      Relogio::time_point agora = Relogio::now());

 private:
  struct Cliente {
    // The wrong tokens of the last `janela`, oldest first.
    std::vector<Relogio::time_point> erros;
    Relogio::time_point ultimoErro{};
    Relogio::time_point bloqueadoAte{};
    // A blocked client that keeps trying is logged at most once a second; the lines left out
    // are counted in the next one.
    Relogio::time_point ultimoLog{};
    std::size_t omitidos = 0;
  };

  RespostaHttp Recusar(const std::string& endereco, std::string_view pedido, const char* motivo,
                       Relogio::time_point agora);
  std::optional<RespostaHttp> SeBloqueado(const std::string& endereco, std::string_view pedido,
                                          Relogio::time_point agora);
  Cliente& ClienteDe(const std::string& endereco, Relogio::time_point agora);

  const std::string token_;
  const LimitesAcesso limites_;
  ContextoServico* const contexto_;
  std::mutex mutex_;
  std::unordered_map<std::string, Cliente> clientes_;
};

}  // namespace tarvex
