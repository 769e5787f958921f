/*
 * Hub that turns scale readings and status texts into events and fans them out to subscriptions.
 * CentralLeituras, under its mutex, keeps the last reading, the last published weight and status,
 * and the current weight and status events. A publish builds an event only on a real change or a
 * periodic renewal. Each event carries SSE text and WebSocket JSON and goes to every Assinatura.
 * An Assinatura is a bounded queue whose notice fires once per batch. New subscribers first
 * receive the current events. The event reader waits on AguardarAssinante.
 */
#include "service/nucleo/central_leituras.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json_escrita.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

namespace {

const char* NomeDoEvento(TipoEvento tipo) {
  return tipo == TipoEvento::Peso ? "peso" : "status";
}

bool EhCodigo(double peso) {
  return peso < 0;
}

}  // namespace

// A notice set after events were queued fires at once. Like every notice call, it runs with the
// subscription's lock held.
void Assinatura::DefinirAviso(std::function<void()> aviso) {
  std::lock_guard trava(mutex_);
  aviso_ = std::move(aviso);
  if (!fila_.empty() && !avisado_ && aviso_) {
    avisado_ = true;
    aviso_();
  }
}

std::vector<EventoPtr> Assinatura::Retirar() {
  std::lock_guard trava(mutex_);
  std::vector<EventoPtr> eventos(std::make_move_iterator(fila_.begin()),
                                 std::make_move_iterator(fila_.end()));
  fila_.clear();
  // The notice is rearmed only when a call finds the queue empty, so a consumer must drain until
  // it gets nothing back.
  if (eventos.empty()) avisado_ = false;
  return eventos;
}

// Clears the notice and queue and makes later deliveries no-ops, even from a broadcast already
// under way.
void Assinatura::Cancelar() {
  std::lock_guard trava(mutex_);
  cancelada_ = true;
  aviso_ = nullptr;
  fila_.clear();
}

std::size_t Assinatura::Descartados() const {
  std::lock_guard trava(mutex_);
  return descartados_;
}

void Assinatura::Entregar(const EventoPtr& evento) {
  std::lock_guard trava(mutex_);
  if (cancelada_) return;
  if (fila_.size() >= capacidade_) {
    // The oldest weight goes first: a late screen wants the newest weight, and must not miss
    // a change of status.
    auto peso = std::find_if(fila_.begin(), fila_.end(),
                             [](const EventoPtr& e) { return e->Tipo == TipoEvento::Peso; });
    // With capacity 3 and a queue of status, weight1, weight2, a new weight3 drops weight1. With
    // only statuses queued, the oldest one goes.
    fila_.erase(peso != fila_.end() ? peso : fila_.begin());
    ++descartados_;
  }
  fila_.push_back(evento);
  if (!avisado_ && aviso_) {
    avisado_ = true;
    aviso_();
  }
}

CentralLeituras::CentralLeituras(const ContextoServico& contexto, LimitesCentral limites)
    : contexto_(contexto), limites_(limites) {}

// Every caller holds mutex_, so Ids increase strictly in creation order. dados is inserted raw, so
// it must already be JSON; a weight event reads "id: N\nevent: peso\ndata: {...}\n\n".
EventoPtr CentralLeituras::Criar(TipoEvento tipo, std::string dados, bool renovacao) {
  auto evento = std::make_shared<EventoLeitura>();
  evento->Id = proximoId_++;
  evento->Tipo = tipo;
  evento->Renovacao = renovacao;
  const std::string nome = NomeDoEvento(tipo);
  evento->TextoSse =
      "id: " + std::to_string(evento->Id) + "\nevent: " + nome + "\ndata: " + dados + "\n\n";
  evento->TextoWebSocket = "{\"evento\":\"" + nome + "\",\"dados\":" + dados + "}";
  evento->Dados = std::move(dados);
  return evento;
}

void CentralLeituras::Difundir(const EventoPtr& evento) {
  // Runs under mutex_, so each subscription receives events in Id order.
  for (const auto& assinatura : assinaturas_) assinatura->Entregar(evento);
}

void CentralLeituras::PublicarLeitura(const Leitura& leitura) {
  const double peso = leitura.Peso;
  const double margem = contexto_.ConfigBalanca.Copia().MargemToleranciaPesoKG;
  std::lock_guard trava(mutex_);
  ultimaLeitura_ = leitura;
  if (ultimoPeso_) {
    const double ultimo = *ultimoPeso_;
    // Negative weights are codes and compare exactly. With a margin of 0.5 and a last weight of
    // 100, a reading of 100.3 is unchanged, while a code of -9 is a change.
    const bool mudou =
        EhCodigo(peso) || EhCodigo(ultimo) ? peso != ultimo : std::fabs(peso - ultimo) > margem;
    if (!mudou) {
      // An unchanged reading is only remembered. Once kRenovacaoLeitura has passed since the last
      // event, a renewal event with the new timestamp is broadcast instead.
      if (leitura.LidoEm - lidoEmEvento_ < kRenovacaoLeitura) return;
      lidoEmEvento_ = leitura.LidoEm;
      eventoPeso_ =
          Criar(TipoEvento::Peso, RespostaDaLeitura(leitura, contexto_.NomeServico).corpo, true);
      Difundir(eventoPeso_);
      return;
    }
  }
  // ultimoPeso_ moves only on a change, so slow drift is measured from the last published weight.
  // Readings of 100.3 and then 100.6 after 100 publish at 100.6.
  ultimoPeso_ = peso;
  lidoEmEvento_ = leitura.LidoEm;
  eventoPeso_ = Criar(TipoEvento::Peso, RespostaDaLeitura(leitura, contexto_.NomeServico).corpo);
  Difundir(eventoPeso_);
}

void CentralLeituras::PublicarPeso(double peso) {
  PublicarLeitura(LeituraDeAgora(contexto_.ConfigBalanca, peso));
}

std::optional<Leitura> CentralLeituras::UltimaLeitura() const {
  std::lock_guard trava(mutex_);
  return ultimaLeitura_;
}

void CentralLeituras::PublicarStatus(const std::string& status) {
  std::lock_guard trava(mutex_);
  // A repeated status is dropped, so only transitions reach subscribers.
  if (status == ultimoStatus_) return;
  ultimoStatus_ = status;
  eventoStatus_ = Criar(TipoEvento::Status,
                        ObjetoJson().Texto("Status", status).Escrever(FormaJson::ApiEscapada));
  Difundir(eventoStatus_);
}

std::shared_ptr<Assinatura> CentralLeituras::Assinar() {
  return Assinar(false);
}

std::shared_ptr<Assinatura> CentralLeituras::AssinarDoServico() {
  return Assinar(true);
}

std::shared_ptr<Assinatura> CentralLeituras::Assinar(bool doServico) {
  auto assinatura = std::make_shared<Assinatura>(limites_.fila);
  {
    std::lock_guard trava(mutex_);
    // The limit counts only non-service subscriptions. With a limit of 2, one service subscription
    // and two others give 3 - 1 = 2, so the next screen is refused with nullptr.
    if (!doServico && assinaturas_.size() - doServico_ >= limites_.assinantes) return nullptr;
    assinatura->doServico_ = doServico;
    if (doServico) ++doServico_;
    // The state told long ago is still the state, but a screen must see when it was last read.
    if (eventoPeso_ && ultimaLeitura_ && ultimaLeitura_->LidoEm != lidoEmEvento_) {
      lidoEmEvento_ = ultimaLeitura_->LidoEm;
      // The renewed event gets a new Id but is not broadcast; existing subscribers keep their
      // older event.
      eventoPeso_ =
          Criar(TipoEvento::Peso, RespostaDaLeitura(*ultimaLeitura_, contexto_.NomeServico).corpo);
    }
    std::vector<EventoPtr> atuais;
    if (eventoStatus_) atuais.push_back(eventoStatus_);
    if (eventoPeso_) atuais.push_back(eventoPeso_);
    // Sorted by Id so the newcomer sees the two current events in the order they were made.
    std::sort(atuais.begin(), atuais.end(),
              [](const EventoPtr& a, const EventoPtr& b) { return a->Id < b->Id; });
    for (const auto& evento : atuais) assinatura->Entregar(evento);
    assinaturas_.push_back(assinatura);
    quantos_ = assinaturas_.size();
  }
  // Notified after the lock is released; this wakes the event reader blocked in AguardarAssinante.
  haAssinante_.notify_all();
  return assinatura;
}

void CentralLeituras::Cancelar(const std::shared_ptr<Assinatura>& assinatura) {
  if (!assinatura) return;
  assinatura->Cancelar();
  std::lock_guard trava(mutex_);
  // doServico_ drops only when this call actually removed the subscription, so cancelling twice
  // does not undercount.
  if (std::erase(assinaturas_, assinatura) > 0 && assinatura->doServico_) --doServico_;
  quantos_ = assinaturas_.size();
}

bool CentralLeituras::AguardarAssinante(std::stop_token parada) {
  std::unique_lock trava(mutex_);
  // Returns false when a stop is requested while no subscription exists.
  return haAssinante_.wait(trava, parada, [this] { return !assinaturas_.empty(); });
}

void DefinirCentralEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central) {
  contexto.Central.Definir(std::move(central));
}

std::shared_ptr<CentralLeituras> CentralEventos(const ContextoServico& contexto) {
  return contexto.Central.Obter();
}

Leitura LeituraDeAgora(const Compartilhado<TConfigBalanca>& balanca, double peso) {
  // Stamped with the system clock and the configured IdBalanca, the same clock that
  // kRenovacaoLeitura and the new-subscriber check compare.
  return {peso, balanca.Copia().IdBalanca, std::chrono::system_clock::now()};
}

Leitura PublicarPeso(ContextoServico& contexto, double peso) {
  Leitura leitura = LeituraDeAgora(contexto.ConfigBalanca, peso);
  // The reading is returned even when no hub is defined and nothing was published.
  if (auto central = contexto.Central.Obter()) central->PublicarLeitura(leitura);
  return leitura;
}

void PublicarStatus(ContextoServico& contexto, const std::string& status) {
  if (auto central = contexto.Central.Obter()) central->PublicarStatus(status);
}

}  // namespace tarvex
