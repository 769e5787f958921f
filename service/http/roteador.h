#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "service/nucleo/metricas.h"
#include "service/nucleo/tipos_documentados.h"

namespace tarvex {

// What a route handler sees of a request. The HTTP library's own types stay out of the handlers,
// so a handler can be exercised without a socket.
struct PedidoHttp {
  std::string Metodo;
  std::string Caminho;
  std::string Corpo;
  // Asked once no one waits for the answer any more: the client has gone, or the server stops.
  // A handler that waits on the scale gives up at its next step.
  std::stop_token Desistencia{};
};

struct RespostaHttp {
  // A handler that sets nothing answers 200 with an empty body.
  int Status = 200;
  // Empty: the server picks "text/plain" for a body and nothing for an empty one.
  std::string TipoConteudo;
  std::string Corpo;
  std::vector<std::pair<std::string, std::string>> Cabecalhos;

  void Responder(int status, std::string corpo, std::string tipoConteudo = {});
};

using TratadorHttp = std::function<void(const PedidoHttp&, RespostaHttp&)>;

// Where a handler runs. One that may wait (on the scale, on a file, on another thread) runs on a
// worker of its own; one that never waits runs at once on the thread that read the request.
enum class Execucao { PodeEsperar, Imediata };

// Routes by exact method and path, kept in registration order. Safe to consult from many
// threads; a handler runs with no lock held.
class Roteador {
 public:
  enum class Busca { Rota, CaminhoDesconhecido, MetodoNaoPermitido };

  // A second registration of the same method and path replaces the handler in its old place.
  void Registrar(const std::string& metodo, const std::string& caminho, TratadorHttp tratador,
                 std::optional<OperacaoDocumentada> documentacao = std::nullopt,
                 Execucao execucao = Execucao::PodeEsperar);

  Busca Procurar(const std::string& metodo, const std::string& caminho) const;
  // A request without a route is answered at once, as its 404 or 405 waits on nothing.
  Execucao ExecucaoDe(const std::string& metodo, const std::string& caminho) const;
  // The route's answer; 404 and 405 when there is none; 500 when an error escapes a handler
  // that had not already answered with an error status.
  RespostaHttp Atender(const PedidoHttp& pedido) const;

  // Methods and paths of the routes whose requests carry a body to be read.
  std::vector<std::pair<std::string, std::string>> RotasComCorpo() const;
  // Methods and paths of every route, in registration order.
  std::vector<std::pair<std::string, std::string>> Rotas() const;
  std::vector<RotaDocumentada> Documentadas() const;

  // Counts an answer under its route; one with no route (an unknown path or method, or a
  // request that could not be read) counts under "outra", so a client never adds labels.
  void ContarResposta(const std::string& metodo, const std::string& caminho, int status) const;
  // Every route's answers in registration order, then those without a route.
  std::vector<RespostasDaRota> Respostas() const;

 private:
  struct Rota {
    std::string Metodo;
    std::string Caminho;
    std::shared_ptr<const TratadorHttp> Tratador;
    std::optional<OperacaoDocumentada> Documentacao;
    Execucao Modo;
    // Kept when the route's handler is replaced.
    std::shared_ptr<ContagemRespostas> Respostas;
  };

  std::shared_ptr<const TratadorHttp> TratadorDe(const std::string& metodo,
                                                 const std::string& caminho) const;
  std::string MetodosDe(const std::string& caminho) const;

  mutable std::shared_mutex mutex_;
  std::vector<Rota> rotas_;
  mutable ContagemRespostas semRota_;
};

// Methods whose requests may carry a body that the server reads.
bool MetodoComCorpo(const std::string& metodo);

RespostaHttp RespostaTexto(int status, std::string texto);

}  // namespace tarvex
