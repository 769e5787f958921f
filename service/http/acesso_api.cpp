/*
 * Decides, per request, whether the API may serve it when a token is configured. A blocked address
 * gets 429 with Retry-After; a missing, malformed or wrong Bearer token gets 401 and counts
 * against its address; a right token clears the address's record. Avaliar checks SeBloqueado
 * first, then the header, and sends failures to Recusar, which finds or makes the record through
 * ClienteDe. The clientes_ table, all of ControleAcesso's changing state, is touched only by these
 * methods while Avaliar holds mutex_, and it is kept within limites_.enderecos by dropping idle
 * records before a new address is added.
 */
#include "service/http/acesso_api.h"

#include <algorithm>
#include <utility>

#include "base/conversoes.h"
#include "base/json_escrita.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/metricas.h"

namespace tarvex {

namespace {

// Whole seconds left until `fim`, rounded up and never below 1, so Retry-After is never 0: 0.2 s
// left gives 1, and 59.1 s gives 60.
long long SegundosAte(ControleAcesso::Relogio::time_point fim,
                      ControleAcesso::Relogio::time_point agora) {
  const auto falta = std::chrono::ceil<std::chrono::seconds>(fim - agora).count();
  return std::max<long long>(falta, 1);
}

// The path is the client's, decoded: a line break in it must not start a line of its own, nor may
// it make the line as long as it likes.
std::string ParaOLog(std::string_view pedido) {
  // Keeps the first 200 bytes and marks the cut, so a 250-byte path is logged as 200 bytes
  // followed by "..."; control bytes and DEL become '?'.
  constexpr std::size_t kMaximo = 200;
  std::string texto(pedido.substr(0, kMaximo));
  for (char& c : texto)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  if (pedido.size() > kMaximo) texto += "...";
  return texto;
}

// Every refusal body is the JSON object {"erro": mensagem}, written in the API's escaped form.
RespostaHttp Erro(int status, const std::string& mensagem) {
  RespostaHttp resposta;
  resposta.Responder(status, ObjetoJson().Texto("erro", mensagem).Escrever(FormaJson::ApiEscapada),
                     "application/json");
  return resposta;
}

}  // namespace

bool CaminhoLivre(std::string_view caminho) {
  // Exact matches, except that any path under "/swagger/doc/" is free.
  return caminho.starts_with("/swagger/doc/") || caminho == "/monitor" || caminho == "/console" ||
         caminho == "/tarvex.js";
}

bool TokensIguais(std::string_view recebido, std::string_view esperado) {
  // With no configured token, nothing matches, not even an empty token sent.
  if (esperado.empty()) return false;
  // The loop runs over what the client sent, so its time depends on nothing it does not know.
  volatile unsigned char diferenca = recebido.size() == esperado.size() ? 0 : 1;
  for (std::size_t i = 0; i < recebido.size(); ++i)
    diferenca = diferenca | static_cast<unsigned char>(recebido[i] ^ esperado[i % esperado.size()]);
  return diferenca == 0;
}

std::optional<std::string_view> TokenDoCabecalho(std::string_view valor) {
  constexpr std::string_view kEsquema = "BEARER";  // the scheme's name is case-blind
  // The value must be longer than "BEARER", so `resto` below holds at least one character for
  // front().
  if (valor.size() <= kEsquema.size() || Maiusculas(valor.substr(0, kEsquema.size())) != kEsquema)
    return std::nullopt;
  std::string_view resto = valor.substr(kEsquema.size());
  // "Bearertoken" is refused: the scheme must be followed by a space or a tab.
  if (resto.front() != ' ' && resto.front() != '\t') return std::nullopt;
  const auto inicio = resto.find_first_not_of(" \t");
  if (inicio == std::string_view::npos) return std::nullopt;
  resto = resto.substr(inicio);
  resto = resto.substr(0, resto.find_last_not_of(" \t") + 1);
  // Trailing blanks are dropped; a blank still inside means two words after the scheme, such as
  // "Bearer a b", which is refused.
  if (resto.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return resto;
}

ControleAcesso::ControleAcesso(std::string token, LimitesAcesso limites, ContextoServico* contexto)
    : token_(std::move(token)), limites_(limites), contexto_(contexto) {}

std::optional<RespostaHttp> ControleAcesso::Avaliar(const std::string& endereco,
                                                    std::string_view pedido,
                                                    std::optional<std::string_view> autorizacao,
                                                    Relogio::time_point agora) {
  // Returns before taking the lock: with no token, the table is never used.
  if (token_.empty()) return std::nullopt;
  std::lock_guard trava(mutex_);
  auto recusar = [&](MotivoRecusa motivo, const char* texto) {
    if (contexto_) contexto_->MetricasDoServico.ContarRecusa(motivo);
    return Recusar(endereco, pedido, texto, agora);
  };
  // The block is checked before the header, so even the right token gets 429 until the block ends,
  // and these refusals do not feed Recusar or lengthen the block.
  if (auto bloqueio = SeBloqueado(endereco, pedido, agora)) {
    if (contexto_) contexto_->MetricasDoServico.ContarRecusa(MotivoRecusa::Bloqueado);
    return bloqueio;
  }
  if (!autorizacao) return recusar(MotivoRecusa::SemToken, "sem token");
  const auto token = TokenDoCabecalho(*autorizacao);
  if (!token) return recusar(MotivoRecusa::Malformado, "cabeçalho Authorization malformado");
  if (!TokensIguais(*token, token_)) return recusar(MotivoRecusa::TokenInvalido, "token inválido");
  // A right token forgets the address, so its earlier wrong tokens no longer count.
  clientes_.erase(endereco);
  return std::nullopt;
}

std::optional<RespostaHttp> ControleAcesso::SeBloqueado(const std::string& endereco,
                                                        std::string_view pedido,
                                                        Relogio::time_point agora) {
  auto it = clientes_.find(endereco);
  // A record whose block has passed falls through, even if it still holds errors.
  if (it == clientes_.end() || agora >= it->second.bloqueadoAte) return std::nullopt;
  Cliente& cliente = it->second;
  const long long segundos = SegundosAte(cliente.bloqueadoAte, agora);
  if (agora - cliente.ultimoLog >= std::chrono::seconds(1)) {
    std::string linha = "API: acesso recusado a " + endereco + " (" + ParaOLog(pedido) +
                        "): endereço bloqueado por tentativas com token inválido, por mais " +
                        std::to_string(segundos) + " s.";
    if (cliente.omitidos > 0)
      linha += " Outras " + std::to_string(cliente.omitidos) + " recusas desde a linha anterior.";
    if (contexto_) GravarLog(*contexto_, linha);
    cliente.ultimoLog = agora;
    cliente.omitidos = 0;
  } else {
    ++cliente.omitidos;
  }
  RespostaHttp resposta = Erro(429, "Muitas tentativas com token inválido. Tente novamente em " +
                                        std::to_string(segundos) + " s.");
  resposta.Cabecalhos.emplace_back("Retry-After", std::to_string(segundos));
  return resposta;
}

RespostaHttp ControleAcesso::Recusar(const std::string& endereco, std::string_view pedido,
                                     const char* motivo, Relogio::time_point agora) {
  Cliente& cliente = ClienteDe(endereco, agora);
  // Only wrong tokens inside the last `janela` are kept before this one is added; with the
  // defaults, the fifth wrong token within 60 s sets a 60 s block, and this request itself still
  // gets 401.
  std::erase_if(cliente.erros, [&](auto quando) { return agora - quando >= limites_.janela; });
  cliente.erros.push_back(agora);
  cliente.ultimoErro = agora;
  std::string linha =
      "API: acesso recusado a " + endereco + " (" + ParaOLog(pedido) + "): " + motivo + ".";
  if (cliente.erros.size() >= limites_.tentativas) {
    cliente.bloqueadoAte = agora + limites_.bloqueio;
    // Zeroing ultimoLog makes the first 429 of the block always log, and clearing the errors lets
    // the block end with a fresh count.
    cliente.ultimoLog = {};
    cliente.erros.clear();
    linha += " Endereço bloqueado por " + std::to_string(limites_.bloqueio.count()) + " s após " +
             std::to_string(limites_.tentativas) + " tentativas em " +
             std::to_string(limites_.janela.count()) + " s.";
  }
  if (contexto_) GravarLog(*contexto_, linha);
  RespostaHttp resposta = Erro(401, "Token de acesso ausente ou inválido.");
  resposta.Cabecalhos.emplace_back("WWW-Authenticate", "Bearer");
  return resposta;
}

ControleAcesso::Cliente& ControleAcesso::ClienteDe(const std::string& endereco,
                                                   Relogio::time_point agora) {
  // A known address is returned at once, with no eviction.
  if (auto it = clientes_.find(endereco); it != clientes_.end()) return it->second;
  if (clientes_.size() >= limites_.enderecos) {
    // A full table first drops every record that is not blocked and has had no error for a whole
    // `janela`.
    std::erase_if(clientes_, [&](const auto& par) {
      const Cliente& c = par.second;
      return agora >= c.bloqueadoAte && agora - c.ultimoErro >= limites_.janela;
    });
  }
  if (clientes_.size() >= limites_.enderecos) {
    // The one idle the longest, a blocked one only when every one is blocked.
    auto maisAntigo = std::min_element(clientes_.begin(), clientes_.end(), [&](auto& a, auto& b) {
      const bool aBloqueado = agora < a.second.bloqueadoAte;
      const bool bBloqueado = agora < b.second.bloqueadoAte;
      if (aBloqueado != bBloqueado) return !aBloqueado;
      return a.second.ultimoErro < b.second.ultimoErro;
    });
    clientes_.erase(maisAntigo);
  }
  // operator[] creates a default record: no errors and never blocked.
  return clientes_[endereco];
}

}  // namespace tarvex
