/*
 * Routes are kept in a vector under a shared_mutex: registration takes it exclusively, and every
 * lookup takes it shared. Handlers are held by shared_ptr, so Atender copies one out under the
 * lock and calls it after the lock is gone. Procurar and Atender combine two lookups, and each
 * takes the lock on its own. Each route owns an atomic answer counter that outlives a replaced
 * handler. Answers with no route go to one shared counter, reported last.
 */
#include "service/http/roteador.h"

#include <algorithm>
#include <mutex>

namespace tarvex {

void RespostaHttp::Responder(int status, std::string corpo, std::string tipoConteudo) {
  Status = status;
  Corpo = std::move(corpo);
  TipoConteudo = std::move(tipoConteudo);
}

RespostaHttp RespostaTexto(int status, std::string texto) {
  RespostaHttp resposta;
  resposta.Responder(status, std::move(texto), "text/plain");
  return resposta;
}

// GET and HEAD never have a body read; DELETE does.
bool MetodoComCorpo(const std::string& metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

void Roteador::Registrar(const std::string& metodo, const std::string& caminho,
                         TratadorHttp tratador, std::optional<OperacaoDocumentada> documentacao,
                         Execucao execucao) {
  // Built before the lock is taken, so the allocations do not hold off readers. Its fresh counter
  // is discarded when a route is replaced.
  Rota nova{metodo,
            caminho,
            std::make_shared<const TratadorHttp>(std::move(tratador)),
            std::move(documentacao),
            execucao,
            std::make_shared<ContagemRespostas>()};
  std::unique_lock trava(mutex_);
  auto existente = std::find_if(rotas_.begin(), rotas_.end(), [&](const Rota& rota) {
    return rota.Metodo == metodo && rota.Caminho == caminho;
  });
  if (existente != rotas_.end()) {
    // The old counter moves into the replacement, so counts go on across re-registration and the
    // route keeps its position.
    nova.Respostas = std::move(existente->Respostas);
    *existente = std::move(nova);
  } else {
    rotas_.push_back(std::move(nova));
  }
}

// A copy of the shared_ptr keeps the handler alive even if Registrar replaces it during the call.
std::shared_ptr<const TratadorHttp> Roteador::TratadorDe(const std::string& metodo,
                                                         const std::string& caminho) const {
  std::shared_lock trava(mutex_);
  for (const Rota& rota : rotas_) {
    if (rota.Metodo == metodo && rota.Caminho == caminho) return rota.Tratador;
  }
  return nullptr;
}

// Registration order, e.g. GET /a then POST /a gives "GET, POST", the Allow value of a 405.
std::string Roteador::MetodosDe(const std::string& caminho) const {
  std::shared_lock trava(mutex_);
  std::string metodos;
  for (const Rota& rota : rotas_) {
    if (rota.Caminho != caminho) continue;
    if (!metodos.empty()) metodos += ", ";
    metodos += rota.Metodo;
  }
  return metodos;
}

Roteador::Busca Roteador::Procurar(const std::string& metodo, const std::string& caminho) const {
  if (TratadorDe(metodo, caminho)) return Busca::Rota;
  // e.g. POST /x with only GET /x registered: no handler but methods exist, so MetodoNaoPermitido.
  return MetodosDe(caminho).empty() ? Busca::CaminhoDesconhecido : Busca::MetodoNaoPermitido;
}

Execucao Roteador::ExecucaoDe(const std::string& metodo, const std::string& caminho) const {
  std::shared_lock trava(mutex_);
  for (const Rota& rota : rotas_) {
    if (rota.Metodo == metodo && rota.Caminho == caminho) return rota.Modo;
  }
  return Execucao::Imediata;
}

RespostaHttp Roteador::Atender(const PedidoHttp& pedido) const {
  auto tratador = TratadorDe(pedido.Metodo, pedido.Caminho);
  if (!tratador) {
    std::string permitidos = MetodosDe(pedido.Caminho);
    if (permitidos.empty()) return RespostaTexto(404, "Not Found");
    RespostaHttp resposta = RespostaTexto(405, "Method Not Allowed");
    resposta.Cabecalhos.emplace_back("Allow", permitidos);
    return resposta;
  }
  RespostaHttp resposta;
  try {
    (*tratador)(pedido, resposta);
  } catch (...) {
    // A handler that set an error status before throwing keeps its answer. For example, Status 404
    // then a throw stays 404, while Status 200 then a throw becomes 500.
    if (resposta.Status < 400) return RespostaTexto(500, "Internal Application Error");
  }
  return resposta;
}

std::vector<std::pair<std::string, std::string>> Roteador::RotasComCorpo() const {
  std::shared_lock trava(mutex_);
  std::vector<std::pair<std::string, std::string>> rotas;
  for (const Rota& rota : rotas_) {
    if (MetodoComCorpo(rota.Metodo)) rotas.emplace_back(rota.Metodo, rota.Caminho);
  }
  return rotas;
}

std::vector<std::pair<std::string, std::string>> Roteador::Rotas() const {
  std::shared_lock trava(mutex_);
  std::vector<std::pair<std::string, std::string>> rotas;
  for (const Rota& rota : rotas_) rotas.emplace_back(rota.Metodo, rota.Caminho);
  return rotas;
}

std::vector<RotaDocumentada> Roteador::Documentadas() const {
  std::shared_lock trava(mutex_);
  std::vector<RotaDocumentada> documentadas;
  for (const Rota& rota : rotas_) {
    if (rota.Documentacao) documentadas.push_back({rota.Metodo, rota.Caminho, *rota.Documentacao});
  }
  return documentadas;
}

void Roteador::ContarResposta(const std::string& metodo, const std::string& caminho,
                              int status) const {
  // A shared lock suffices: counting changes only the route's atomic counter, not the vector.
  std::shared_lock trava(mutex_);
  for (const Rota& rota : rotas_) {
    if (rota.Metodo == metodo && rota.Caminho == caminho) return rota.Respostas->Contar(status);
  }
  semRota_.Contar(status);
}

std::vector<RespostasDaRota> Roteador::Respostas() const {
  auto copiar = [](const ContagemRespostas& contagem) {
    // Four per-class counts, loaded relaxed one by one, so a snapshot taken mid-traffic need not
    // match across classes.
    std::array<std::uint64_t, 4> porClasse{};
    for (std::size_t i = 0; i < porClasse.size(); ++i)
      porClasse[i] = contagem.porClasse[i].load(std::memory_order_relaxed);
    return porClasse;
  };
  std::shared_lock trava(mutex_);
  std::vector<RespostasDaRota> respostas;
  for (const Rota& rota : rotas_)
    respostas.push_back({rota.Metodo, rota.Caminho, copiar(*rota.Respostas)});
  // Fixed labels for answers without a route, so client-chosen paths never become labels.
  respostas.push_back({"outro", "outra", copiar(semRota_)});
  return respostas;
}

}  // namespace tarvex
