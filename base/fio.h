#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace tarvex {

// A thread that owns its stop request and the waits a stop cuts short: a sleep, and waits for a
// condition on the state the thread shares with the rest of its object, guarded by the lock
// Travar gives. Parar requests the stop and joins, so an object that stops its thread in its
// destructor never waits out a whole interval; from the thread itself Parar does not wait (a
// thread never waits for itself), and whatever the thread still touches afterwards must then
// outlive the object (a block the thread holds a share of).
class Fio {
 public:
  using Relogio = std::chrono::steady_clock;

  Fio() = default;
  ~Fio() { Parar(); }
  Fio(const Fio&) = delete;
  Fio& operator=(const Fio&) = delete;

  // Starts the thread on `corpo`; it may be called under Travar's lock. `corpo` starts once the
  // thread is stored, so it may stop (or free) its own Fio from its first line.
  void Iniciar(std::function<void()> corpo) {
    std::lock_guard trava(inicio_);
    thread_ = std::thread([this, corpo = std::move(corpo)] {
      { std::lock_guard inicio(inicio_); }
      corpo();
    });
  }
  bool Iniciado() const { return thread_.joinable(); }

  void SolicitarParada() { parada_.request_stop(); }
  bool ParadaSolicitada() const { return parada_.stop_requested(); }
  // For the waits of other objects (a condition_variable_any) that the stop must also end.
  std::stop_token Parada() const { return parada_.get_token(); }

  void Parar() {
    SolicitarParada();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

  std::unique_lock<std::mutex> Travar() const { return std::unique_lock(mutex_); }

  // Ends the sleep under way, or the next one if none is: a wake is never lost. Takes the lock.
  void Acordar() {
    {
      std::lock_guard trava(mutex_);
      acordado_ = true;
    }
    sinal_.notify_all();
  }
  // Tells the waits for a condition to look again, after their state changed under Travar's
  // lock (held or already let go).
  void Avisar() { sinal_.notify_all(); }

  // Sleeps `intervalo`, or less when woken; false once the stop was requested.
  bool Dormir(std::chrono::milliseconds intervalo) {
    auto trava = Travar();
    sinal_.wait_for(trava, parada_.get_token(), intervalo, [this] { return acordado_; });
    acordado_ = false;
    return !ParadaSolicitada();
  }

  // Wait under `trava` (from Travar) until `condicao` holds or the stop is requested, or the
  // time is up; each returns whether `condicao` holds, so a caller that must not go on after a
  // stop asks ParadaSolicitada.
  template <class Condicao>
  bool Aguardar(std::unique_lock<std::mutex>& trava, Condicao condicao) {
    return sinal_.wait(trava, parada_.get_token(), std::move(condicao));
  }
  template <class Condicao>
  bool AguardarPor(std::unique_lock<std::mutex>& trava, std::chrono::milliseconds limite,
                   Condicao condicao) {
    return sinal_.wait_for(trava, parada_.get_token(), limite, std::move(condicao));
  }
  template <class Condicao>
  bool AguardarAte(std::unique_lock<std::mutex>& trava, Relogio::time_point prazo,
                   Condicao condicao) {
    return sinal_.wait_until(trava, parada_.get_token(), prazo, std::move(condicao));
  }
  // The one wait a stop does not end: what a stopping thread still waits for before it ends.
  template <class Condicao>
  bool AguardarMesmoParando(std::unique_lock<std::mutex>& trava, std::chrono::milliseconds limite,
                            Condicao condicao) {
    return sinal_.wait_for(trava, limite, std::move(condicao));
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any sinal_;
  bool acordado_ = false;
  std::stop_source parada_;
  std::mutex inicio_;
  std::thread thread_;
};

}  // namespace tarvex
