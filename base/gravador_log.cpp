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
  {
    std::lock_guard trava(mutex_);
    encerrar_ = true;
  }
  temTexto_.notify_one();
  if (fio_.joinable()) fio_.join();
}

void GravadorDeLog::Anexar(std::string arquivo, std::string texto) {
  {
    std::lock_guard trava(mutex_);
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
    if (!fio_.joinable()) fio_ = std::thread([this] { Gravar(); });
  }
  temTexto_.notify_one();
}

void GravadorDeLog::Descarregar() {
  std::unique_lock trava(mutex_);
  const std::uint64_t alvo = anexados_;
  gravou_.wait(trava, [&] { return gravados_ >= alvo; });
}

void GravadorDeLog::Gravar() {
  std::unique_lock trava(mutex_);
  for (;;) {
    temTexto_.wait(trava, [this] { return encerrar_ || !fila_.empty(); });
    if (fila_.empty()) return;
    std::deque<Texto> lote;
    lote.swap(fila_);
    trava.unlock();
    std::vector<const std::string*> doArquivo;
    for (std::size_t i = 0; i < lote.size(); ++i) {
      doArquivo.push_back(&lote[i].conteudo);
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
