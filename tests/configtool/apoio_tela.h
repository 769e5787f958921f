#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/regional.h"
#include "configtool/tela_config.h"

namespace tarvex::teste {

// The groups of tests; each registers itself and runs as one ctest test.
using CriarGrupo = std::function<std::unique_ptr<QObject>()>;
std::vector<std::pair<std::string, CriarGrupo>>& GruposDeTeste();

template <class Grupo>
struct RegistroDeGrupo {
  explicit RegistroDeGrupo(const char* nome) {
    GruposDeTeste().emplace_back(nome, [] { return std::make_unique<Grupo>(); });
  }
};

// Answers every message box the window opens: each is recorded, then answered with the next
// queued button, or with No (Ok when there is no No) when none is queued. No test waits on a
// dialog.
class Dialogos : public QObject {
 public:
  struct Visto {
    QMessageBox::Icon icone;
    QString texto;
    QMessageBox::StandardButtons botoes;
  };

  Dialogos();
  void Responder(QMessageBox::StandardButton botao) { respostas_.push_back(botao); }
  const std::vector<Visto>& Vistos() const { return vistos_; }
  QStringList Textos() const;

 private:
  void Atender();

  QTimer timer_;
  std::deque<QMessageBox::StandardButton> respostas_;
  std::vector<Visto> vistos_;
};

// A stand-in for the service's HTTP port on 127.0.0.1: records the request lines and answers
// each with `status`, or never answers when `status` is 0.
class ServicoFalso : public QObject {
 public:
  explicit ServicoFalso(int status = 200, int porta = 0);
  int Porta() const { return servidor_.serverPort(); }
  const QStringList& Pedidos() const { return pedidos_; }

 private:
  void Atender();

  QTcpServer servidor_;
  int status_;
  QStringList pedidos_;
};

// A TCP port on which nothing listens right now.
int PortaLivre();

// The window, on a folder of its own; its controls are found by their names.
class Tela {
 public:
  explicit Tela(const std::filesystem::path& pasta);
  TfrmTelaConfig& operator*() { return *janela_; }
  TfrmTelaConfig* operator->() { return janela_.get(); }

  template <class Controle>
  Controle* Achar(const char* nome) {
    auto* controle = janela_->findChild<Controle*>(QString::fromLatin1(nome));
    if (!controle) throw std::runtime_error(std::string("controle ausente: ") + nome);
    return controle;
  }
  QString TextoDe(const char* nome);
  void Escrever(const char* nome, const QString& texto);
  void Marcar(const char* nome, bool marcado);
  void Salvar();
  // Shows the window and makes it the active one, as keyboard tests need.
  bool Ativar();

 private:
  std::unique_ptr<TfrmTelaConfig> janela_;
};

// Sets the regional separators for one test and puts the earlier ones back at its end.
class RegionalTemporaria {
 public:
  explicit RegionalTemporaria(char separadorDecimal);
  ~RegionalTemporaria() { DefinirRegional(anterior_); }

 private:
  Regional anterior_ = RegionalAtual();
};

inline QString U(const char* texto) {
  return QString::fromUtf8(texto);
}

}  // namespace tarvex::teste
