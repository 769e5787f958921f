#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "base/fio.h"

namespace tarvex {

// Appends texts to log files on a thread of its own, in the order they were given, so whoever
// logs (a scale exchange, under the scale's lock) never waits on the disk. Every batch opens its
// file, appends and closes it, so a file may be deleted or another name given between texts.
// What is queued is written before the destructor returns. Past `kMaximoNaFila` texts waiting
// (a disk that stopped answering) new ones are left out, and the file is told how many were.
class GravadorDeLog {
 public:
  static constexpr std::size_t kMaximoNaFila = 65536;

  GravadorDeLog() = default;
  ~GravadorDeLog();
  GravadorDeLog(const GravadorDeLog&) = delete;
  GravadorDeLog& operator=(const GravadorDeLog&) = delete;

  void Anexar(std::string arquivo, std::string texto);
  // Returns once every text given before the call has been appended (or its file refused it).
  void Descarregar();

 private:
  struct Texto {
    std::string arquivo;
    std::string conteudo;
  };

  void Gravar();

  // The queue and its counts are under fio_'s lock.
  std::condition_variable gravou_;
  std::deque<Texto> fila_;
  std::uint64_t anexados_ = 0;
  std::uint64_t gravados_ = 0;
  std::size_t deixados_ = 0;
  Fio fio_;
};

}  // namespace tarvex
