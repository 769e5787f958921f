/*
 * Anexar queues a text under the thread's lock and starts the thread on first use. Gravar, on that
 * thread, takes the whole queue in one swap and writes it with the lock let go. It then counts
 * what it wrote, so Descarregar can wait until the written count reaches the count it saw.
 */
#include "base/gravador_log.h"

#include <fstream>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

// Consecutive texts for one file go in one open.
void AnexarAoArquivo(const std::string& arquivo, const std::vector<const std::string*>& textos) {
  std::ofstream saida(arquivo, std::ios::binary | std::ios::app);
  if (!saida) return;
  for (const std::string* texto : textos) saida << *texto;
}

}  // namespace

GravadorDeLog::~GravadorDeLog() {
  fio_.Parar();
}

void GravadorDeLog::Anexar(std::string arquivo, std::string texto) {
  {
    auto trava = fio_.Travar();
    // A full queue only counts the dropped text; the count becomes one extra line, queued before
    // the next text that fits.
    if (fila_.size() >= kMaximoNaFila) {
      ++deixados_;
      return;
    }
    if (deixados_ > 0) {
      fila_.push_back({arquivo, "-- " + std::to_string(deixados_) +
                                    " linhas de log deixadas de fora: o disco não as recebeu\r\n"});
      ++anexados_;
      deixados_ = 0;
    }
    fila_.push_back({std::move(arquivo), std::move(texto)});
    ++anexados_;
    if (!fio_.Iniciado()) fio_.Iniciar([this] { Gravar(); });
  }
  fio_.Avisar();
}

void GravadorDeLog::Descarregar() {
  auto trava = fio_.Travar();
  // Only texts counted before the call are awaited; texts added meanwhile raise anexados_ but not
  // this target.
  const std::uint64_t alvo = anexados_;
  gravou_.wait(trava, [&] { return gravados_ >= alvo; });
}

void GravadorDeLog::Gravar() {
  auto trava = fio_.Travar();
  for (;;) {
    // After the stop it still writes what is queued.
    fio_.Aguardar(trava, [this] { return !fila_.empty(); });
    // Aguardar also returns on a stop, and an empty queue then means nothing is left, so the
    // thread ends.
    if (fila_.empty()) return;
    std::deque<Texto> lote;
    lote.swap(fila_);
    trava.unlock();
    std::vector<const std::string*> doArquivo;
    for (std::size_t i = 0; i < lote.size(); ++i) {
      doArquivo.push_back(&lote[i].conteudo);
      // A run of neighbouring texts for one file ends at a file change or the batch end: A,A,B,A
      // opens A, then B, then A.
      if (i + 1 == lote.size() || lote[i + 1].arquivo != lote[i].arquivo) {
        AnexarAoArquivo(lote[i].arquivo, doArquivo);
        doArquivo.clear();
      }
    }
    trava.lock();
    gravados_ += lote.size();
    gravou_.notify_all();
  }
}

}  // namespace tarvex
