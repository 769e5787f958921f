/*
 * Test helpers for the configuration window. Test groups register themselves in a shared list.
 * Dialogos answers message boxes by polling the active modal widget every 10 ms. ServicoFalso is a
 * small TCP server that reads each request up to its blank line and answers with a fixed status.
 * Tela finds the window's controls by object name, and RegionalTemporaria swaps the regional
 * separators for one test.
 */
#include "tests/configtool/apoio_tela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

namespace tarvex::teste {

// The list is a function-local static, so registrations made by static objects in any file find it
// already built.
std::vector<std::pair<std::string, CriarGrupo>>& GruposDeTeste() {
  static std::vector<std::pair<std::string, CriarGrupo>> grupos;
  return grupos;
}

// A timer is used because a message box blocks in its own event loop, and the timer still fires
// inside that loop.
Dialogos::Dialogos() {
  connect(&timer_, &QTimer::timeout, this, &Dialogos::Atender);
  timer_.start(10);
}

QStringList Dialogos::Textos() const {
  QStringList textos;
  for (const auto& v : vistos_) textos << v.texto;
  return textos;
}

// Only a visible QMessageBox that is the active modal widget is handled. The answer is the queued
// one if any, else No, or Ok when the box has no No button. When the chosen button is not on the
// box, e.g. a queued Yes on an Ok-only box, the box is rejected instead.
void Dialogos::Atender() {
  auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!caixa || !caixa->isVisible()) return;
  vistos_.push_back({caixa->icon(), caixa->text(), caixa->standardButtons()});
  QMessageBox::StandardButton resposta = QMessageBox::No;
  if (!respostas_.empty()) {
    resposta = respostas_.front();
    respostas_.pop_front();
  } else if (!(caixa->standardButtons() & QMessageBox::No)) {
    resposta = QMessageBox::Ok;
  }
  if (QAbstractButton* botao = caixa->button(resposta))
    botao->click();
  else
    caixa->reject();
}

ServicoFalso::ServicoFalso(int status, int porta) : status_(status) {
  // Port 0 lets the system pick a free port.
  servidor_.listen(QHostAddress::LocalHost, static_cast<quint16>(porta));
  connect(&servidor_, &QTcpServer::newConnection, this, &ServicoFalso::Atender);
}

void ServicoFalso::Atender() {
  while (QTcpSocket* conexao = servidor_.nextPendingConnection()) {
    auto recebido = std::make_shared<QByteArray>();
    // Bytes build up per connection until the blank line after the headers. Only the request line
    // is recorded, and any body is left unread. With status 0 nothing is written and the
    // connection stays open.
    connect(conexao, &QTcpSocket::readyRead, this, [this, conexao, recebido] {
      recebido->append(conexao->readAll());
      if (!recebido->contains("\r\n\r\n")) return;
      pedidos_ << QString::fromLatin1(recebido->left(recebido->indexOf("\r\n")));
      recebido->clear();
      if (status_ == 0) return;
      conexao->write("HTTP/1.1 " + QByteArray::number(status_) +
                     " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      conexao->disconnectFromHost();
    });
    // The socket frees itself once the peer or the answer closes the connection.
    connect(conexao, &QTcpSocket::disconnected, conexao, &QObject::deleteLater);
  }
}

// Binds port 0 to learn a free port, and releases it when servidor is destroyed on return.
int PortaLivre() {
  QTcpServer servidor;
  servidor.listen(QHostAddress::LocalHost, 0);
  return servidor.serverPort();
}

Tela::Tela(const std::filesystem::path& pasta) : janela_(std::make_unique<TfrmTelaConfig>(pasta)) {}

// A combo box of that name is tried first, then a line edit. Achar throws when neither exists.
QString Tela::TextoDe(const char* nome) {
  if (auto* lista = janela_->findChild<QComboBox*>(QString::fromLatin1(nome)))
    return lista->currentText();
  return Achar<QLineEdit>(nome)->text();
}

void Tela::Escrever(const char* nome, const QString& texto) {
  if (auto* lista = janela_->findChild<QComboBox*>(QString::fromLatin1(nome))) {
    lista->setEditText(texto);
    return;
  }
  Achar<QLineEdit>(nome)->setText(texto);
}

void Tela::Marcar(const char* nome, bool marcado) {
  Achar<QCheckBox>(nome)->setChecked(marcado);
}

void Tela::Salvar() {
  Achar<QPushButton>("btnSalvarConfig")->click();
}

bool Tela::Ativar() {
  janela_->show();
  QApplication::setActiveWindow(janela_.get());
  // Returns whether the window became active within QTest's default wait.
  return QTest::qWaitForWindowActive(janela_.get());
}

RegionalTemporaria::RegionalTemporaria(char separadorDecimal) {
  Regional r;
  r.separadorDecimal = separadorDecimal;
  // The thousands separator is the other of the two: ',' gives '.', and any other character gives
  // ','.
  r.separadorMilhar = separadorDecimal == ',' ? '.' : ',';
  DefinirRegional(r);
}

}  // namespace tarvex::teste
