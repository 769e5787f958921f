/*
 * Implements the scripted scale. A Roteiro keeps, under one mutex, the exchanges still to be
 * asked, the answer pieces scheduled by time and the bytes that have already arrived. CanalRoteiro
 * only forwards the device's channel calls to it. ReceberPedido checks each request against the
 * front exchange and schedules that exchange's pieces. Entregar, Disponiveis and Limpar first move
 * the pieces that are due into the arrived bytes, then read or discard them.
 */
#include "tests/roteiro/roteiro.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tarvex {
namespace {

// The scripted scale as a back-end; the script outlives the channel, so it carries on across
// the closes and opens of the device.
class CanalRoteiro : public CanalDispositivo {
 public:
  explicit CanalRoteiro(std::shared_ptr<Roteiro> roteiro) : roteiro_(std::move(roteiro)) {}
  void Enviar(std::string_view bytes) override { roteiro_->ReceberPedido(bytes); }
  std::string Receber(std::chrono::milliseconds limite) override {
    return roteiro_->Entregar(limite);
  }
  int BytesDisponiveis() override { return roteiro_->Disponiveis(); }
  void Descartar() override { roteiro_->Limpar(); }

 private:
  std::shared_ptr<Roteiro> roteiro_;
};

}  // namespace

Roteiro::Roteiro(std::vector<Troca> trocas) : trocas_(trocas.begin(), trocas.end()) {}

Roteiro& Roteiro::Trocar(Troca troca) {
  std::lock_guard trava(mutex_);
  trocas_.push_back(std::move(troca));
  return *this;
}

Roteiro& Roteiro::Responder(std::string pedido, std::string resposta) {
  std::lock_guard trava(mutex_);
  trocas_.push_back({std::move(pedido), {{std::move(resposta)}}});
  return *this;
}

Roteiro& Roteiro::Calar(std::string pedido) {
  std::lock_guard trava(mutex_);
  trocas_.push_back({std::move(pedido), {}});
  return *this;
}

void Roteiro::Transmitir(std::string_view bytes, std::chrono::milliseconds depois) {
  {
    std::lock_guard trava(mutex_);
    const auto quando = Relogio::now() + depois;
    // upper_bound keeps agendados_ sorted by time and puts a new piece after any existing piece
    // with the same time, so pieces due together arrive in the order they were given.
    const auto depoisDele = std::upper_bound(
        agendados_.begin(), agendados_.end(), quando,
        [](Relogio::time_point t, const Agendado& agendado) { return t < agendado.quando; });
    agendados_.insert(depoisDele, {quando, std::string(bytes)});
  }
  // Wakes a waiting Entregar so it can work out its wake time again with the new piece.
  sinal_.notify_all();
}

std::vector<std::string> Roteiro::Eventos() const {
  std::lock_guard trava(mutex_);
  return eventos_;
}

int Roteiro::Pedidos() const {
  std::lock_guard trava(mutex_);
  return pedidos_;
}

bool Roteiro::Cumprido() const {
  std::lock_guard trava(mutex_);
  return trocas_.empty();
}

void Roteiro::ReceberPedido(std::string_view bytes) {
  std::lock_guard trava(mutex_);
  ++pedidos_;
  // A request that is wrong or extra is only recorded. It gets no answer, and the front exchange
  // stays in place for the next request.
  if (trocas_.empty() || trocas_.front().pedido != bytes) {
    eventos_.push_back("inesperado " + std::string(bytes));
    return;
  }
  eventos_.push_back("pedido " + std::string(bytes));
  // Pieces already on their way stay ahead of this answer's.
  auto quando = std::max(Relogio::now(),
                         agendados_.empty() ? Relogio::time_point{} : agendados_.back().quando);
  for (auto& pedaco : trocas_.front().resposta) {
    quando += pedaco.depois;
    agendados_.push_back({quando, std::move(pedaco.bytes)});
  }
  trocas_.pop_front();
}

void Roteiro::MoverChegados(Relogio::time_point agora) {
  // Stops at the first piece not yet due; this relies on the deque being sorted by time.
  while (!agendados_.empty() && agendados_.front().quando <= agora) {
    chegados_ += agendados_.front().bytes;
    agendados_.pop_front();
  }
}

void Roteiro::Atrasar(std::chrono::milliseconds alem) {
  std::lock_guard trava(mutex_);
  atraso_ = alem;
}

std::string Roteiro::Entregar(std::chrono::milliseconds limite) {
  std::unique_lock trava(mutex_);
  const auto prazo = Relogio::now() + limite;
  // The delay applies to one call only, since exchange clears it. Nothing is moved during it, so
  // bytes that arrive meanwhile are left for the next delivery.
  if (atraso_.count() > 0) {
    const auto acordar = prazo + std::exchange(atraso_, std::chrono::milliseconds{0});
    while (Relogio::now() < acordar) sinal_.wait_until(trava, acordar);
    return {};
  }
  for (;;) {
    const auto agora = Relogio::now();
    MoverChegados(agora);
    if (!chegados_.empty() || agora >= prazo) break;
    auto acordar = prazo;
    // Sleeps until the earlier of the deadline and the next scheduled piece.
    if (!agendados_.empty() && agendados_.front().quando < acordar)
      acordar = agendados_.front().quando;
    sinal_.wait_until(trava, acordar);
  }
  std::string entregues;
  entregues.swap(chegados_);
  return entregues;
}

int Roteiro::Disponiveis() {
  std::lock_guard trava(mutex_);
  MoverChegados(Relogio::now());
  return static_cast<int>(chegados_.size());
}

void Roteiro::Limpar() {
  std::lock_guard trava(mutex_);
  MoverChegados(Relogio::now());
  // Pieces already due are discarded as well; pieces scheduled for later survive the purge.
  chegados_.clear();
  eventos_.push_back("limpar");
}

void Roteirizar(TTvxDevice& device, std::shared_ptr<Roteiro> roteiro) {
  // Each channel the device builds shares this one script, so the exchanges carry on across
  // reopens.
  device.SubstituirCanal([roteiro = std::move(roteiro)]() -> std::unique_ptr<CanalDispositivo> {
    return std::make_unique<CanalRoteiro>(roteiro);
  });
}

}  // namespace tarvex
