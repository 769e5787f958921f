#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/configuracao.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

enum class TipoEvento { Peso, Status };

// One change of the scale's state, written once for every subscriber in both of its forms.
struct EventoLeitura {
  std::uint64_t Id = 0;
  TipoEvento Tipo = TipoEvento::Peso;
  // The weight told before, read again: a screen sees that the scale is still being read.
  bool Renovacao = false;
  // The JSON object the event carries: the body GET "/api/v1/leitura" would answer, or
  // {"Status":...}.
  std::string Dados;
  // "id: ..\nevent: ..\ndata: ..\n\n"
  std::string TextoSse;
  // {"evento":"peso","dados":{...}}
  std::string TextoWebSocket;
};

using EventoPtr = std::shared_ptr<const EventoLeitura>;

// One subscriber's queue. The hub only appends and, when the queue was idle, calls the
// subscriber's wake-up once; the subscriber takes what is queued when it can write. A subscriber
// that does not keep up loses its older weight events, never the newest nor a status change.
class Assinatura {
 public:
  explicit Assinatura(std::size_t capacidade) : capacidade_(capacidade) {}

  // Called with the queue's lock held, so it is never called after Cancelar returns; it must not
  // block (it posts to the subscriber's own thread).
  void DefinirAviso(std::function<void()> aviso);
  // Everything queued, oldest first; empty when nothing is, and then the next event wakes the
  // subscriber again.
  std::vector<EventoPtr> Retirar();
  // No event and no wake-up after this returns.
  void Cancelar();
  // Weight events dropped so far because the subscriber did not keep up.
  std::size_t Descartados() const;

 private:
  friend class CentralLeituras;
  void Entregar(const EventoPtr& evento);

  mutable std::mutex mutex_;
  const std::size_t capacidade_;
  std::deque<EventoPtr> fila_;
  std::function<void()> aviso_;
  bool avisado_ = false;
  bool cancelada_ = false;
  std::size_t descartados_ = 0;
  // Set once by the hub, under the hub's lock.
  bool doServico_ = false;
};

inline constexpr std::chrono::seconds kRenovacaoLeitura{1};

struct LimitesCentral {
  // The live streams' subscribers; the service's own (MQTT) have places of their own beside them.
  std::size_t assinantes = 256;
  // Events a subscriber may have waiting; beyond it its older weight events go.
  std::size_t fila = 64;
};

// The hub of the scale's readings: every reading the service makes and every change of the
// connection status comes here. It remembers the last state and tells its subscribers what
// changed: a weight beyond MargemToleranciaPesoKG from the last one told, a code that differs
// from the last, or another status; and, while the scale is being read, the same state again
// at most once per kRenovacaoLeitura with its new time. Nothing it does waits: a reading thread
// that publishes costs one append per subscriber.
class CentralLeituras {
 public:
  // `contexto`: the service whose scale settings (margin, scale id) every reading takes and
  // whose name an unknown code's text gives.
  explicit CentralLeituras(const ContextoServico& contexto, LimitesCentral limites = {});

  // A reading in kilograms or a negative weight code, with its facts.
  void PublicarLeitura(const Leitura& leitura);
  // The same for a reading made now.
  void PublicarPeso(double peso);
  // "Conectado" or "Desconectado".
  void PublicarStatus(const std::string& status);

  // A new subscriber with the current state already queued (status, then weight, in the order
  // they were told); nothing when the limit of subscribers is reached.
  std::shared_ptr<Assinatura> Assinar();
  // The same for a part of the service itself, outside the limit: the streams that clients open
  // can never keep it from its events.
  std::shared_ptr<Assinatura> AssinarDoServico();
  void Cancelar(const std::shared_ptr<Assinatura>& assinatura);
  std::size_t Assinantes() const { return quantos_.load(); }

  // The last reading published, told or not (a weight within the margin is not told again).
  std::optional<Leitura> UltimaLeitura() const;

  // Waits until there is a subscriber; false when `parada` was requested first.
  bool AguardarAssinante(std::stop_token parada);

 private:
  EventoPtr Criar(TipoEvento tipo, std::string dados, bool renovacao = false);
  std::shared_ptr<Assinatura> Assinar(bool doServico);
  void Difundir(const EventoPtr& evento);

  const ContextoServico& contexto_;
  const LimitesCentral limites_;
  mutable std::mutex mutex_;
  std::condition_variable_any haAssinante_;
  std::vector<std::shared_ptr<Assinatura>> assinaturas_;
  // How many of them are the service's own.
  std::size_t doServico_ = 0;
  std::atomic<std::size_t> quantos_{0};
  std::uint64_t proximoId_ = 1;
  std::optional<double> ultimoPeso_;
  std::optional<Leitura> ultimaLeitura_;
  // When the reading in eventoPeso_ was made: a new subscriber gets the last reading's time.
  std::chrono::system_clock::time_point lidoEmEvento_;
  std::string ultimoStatus_;
  EventoPtr eventoPeso_;
  EventoPtr eventoStatus_;
};

// The service's hub, created at start before the scale service. Publishing does nothing
// while there is none (the scale service on its own, as its tests use it).
void DefinirCentralEventos(ContextoServico& contexto, std::shared_ptr<CentralLeituras> central);
std::shared_ptr<CentralLeituras> CentralEventos(const ContextoServico& contexto);
// A reading of the configured scale made now.
Leitura LeituraDeAgora(const Compartilhado<TConfigBalanca>& balanca, double peso);
// The reading made of `peso` now, for the configured scale; published to the hub when there is one.
Leitura PublicarPeso(ContextoServico& contexto, double peso);
void PublicarStatus(ContextoServico& contexto, const std::string& status);

}  // namespace tarvex
