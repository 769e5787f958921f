// The window as the operator sees it: caption, size, tabs, every control with its label, items
// and hint, the defaults without a file, the keyboard order, and that every tab fits.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "scale/modelos.h"
#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

// Each control of a tab, with its label (or its own caption for a check box), in the order
// the Tab key visits them.
struct Controle {
  const char* nome;
  const char* rotulo;
};

const std::vector<Controle> kService = {
    {"edPortaServ", "Porta"},
    {"cbAtivarLogServ", "Ativar log"},
    {"cbMonBalManuServ", "Monitorar Peso Balança Manualmente"},
    {"edIntervaloMonitorPesoManual", "Intervalo Monitora Peso Manualmente"},
    {"edIntervaloPosEnvPesoApi", "Intervalo Pós Envio Peso API"},
    {"edIntervaloVerificaBal", "Intervalo Verifica Comunicação Balança"},
    {"edPerArmzLog", "Período Armazenamento Logs"},
};
const std::vector<Controle> kBalanca = {
    {"cmbBalanca", "Modelo"},
    {"cmbPortaSerial", "Porta Serial"},
    {"cmbBaudRate", "Baud rate"},
    {"cmbDataBits", "Data Bits"},
    {"cmbParity", "Parity"},
    {"cmbStopBits", "Stop Bits"},
    {"cmbHandShaking", "Handshaking"},
    {"edtTimeOut", "TimeOut"},
    {"edIdBalanca", "ID Balança"},
    {"edIntervaloMonit", "Intervalo Monitora Balança (ms)"},
    {"edQtdTentaLerPeso", "Qtd Tentativas Leitura Erro"},
    {"edIntervaloTentativas", "Intervalo Tentativas (ms)"},
    {"edMargemTolerancia", "Margem Tolerâcia Variação Peso"},
    {"edPesoMinimoApi", "Peso Mínimo Envio API"},
    {"edConsistirZeroMon", "Qtd Consistir Zero (Monitora)"},
    {"edCaracterTerminator", "Caracter Terminator"},
    {"ckbAtivarLog", "Ativar Log balança"},
    {"chbMonitorar", "Monitorar a Balança"},
    {"cbCompararPesoAnt", "Comparar Peso Anterior"},
    {"ckbLeituraRapida", "Leitura Rápida"},
};
const std::vector<Controle> kWebhook = {
    {"edIdIntegracao", "ID Integração"},
    {"edUrlWebHook", "URL Base"},
    {"edEndpointPeso", "Endpoint para Envio do Peso"},
    {"edEndpointStatus", "Endpoint para Envio do Status"},
    {"edTokenWebHook", "Token Autenticação"},
    {"cbMostrarTokenWebHook", "Mostrar token"},
};

QStringList Itens(QComboBox* lista) {
  QStringList itens;
  for (int i = 0; i < lista->count(); ++i) itens << lista->itemText(i);
  return itens;
}

// The named control that holds `w` (an editable list's own edit belongs to the list).
QString NomeDoControle(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
      return w->objectName();
  return {};
}

class TesteJanela : public QObject {
  Q_OBJECT

 private slots:
  void CaptionTamanhoFixoEAbasEmOrdem() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    QCOMPARE(tela->windowTitle(), U("Ordivo"));
    QCOMPARE(tela->minimumSize(), QSize(617, 481));
    QCOMPARE(tela->maximumSize(), QSize(617, 481));
    QVERIFY(tela->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(tela->windowFlags() & Qt::WindowMaximizeButtonHint));
    auto* abas = tela.Achar<QTabWidget>("pcAbas");
    QCOMPARE(abas->count(), 5);
    QCOMPARE(abas->tabText(0), U("Serviço"));
    QCOMPARE(abas->tabText(1), U("Balança"));
    QCOMPARE(abas->tabText(2), U("API (WebHook)"));
    QCOMPARE(abas->tabText(3), U("Segurança"));
    QCOMPARE(abas->tabText(4), U("MQTT"));
    QCOMPARE(abas->currentIndex(), 0);
    QCOMPARE(tela.Achar<QPushButton>("btnSalvarConfig")->text(), U("Salvar Config"));
    QCOMPARE(tela.Achar<QPushButton>("btSair")->text(), U("Sair"));
  }

  void CadaControleComSeuRotulo() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    for (const auto* aba : {&kService, &kBalanca, &kWebhook}) {
      for (const auto& c : *aba) {
        auto* controle = tela.Achar<QWidget>(c.nome);
        if (auto* caixa = qobject_cast<QCheckBox*>(controle)) {
          QCOMPARE(caixa->text(), U(c.rotulo));
          continue;
        }
        QLabel* rotulo = nullptr;
        for (auto* l : tela->findChildren<QLabel*>())
          if (l->buddy() == controle) rotulo = l;
        QVERIFY2(rotulo, c.nome);
        QCOMPARE(rotulo->text(), U(c.rotulo));
      }
    }
  }

  void ListasEDicas() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    auto* modelos = tela.Achar<QComboBox>("cmbBalanca");
    QCOMPARE(modelos->count(), static_cast<int>(ModelosBalanca().size()));
    QCOMPARE(modelos->itemText(0), U("balNenhum"));
    QCOMPARE(modelos->itemText(2), U("balToledo"));
    QCOMPARE(modelos->itemText(20), U("balToledo9091_8530_8540"));
    QCOMPARE(modelos->itemText(36), U("balSiciliano"));
    QVERIFY(!modelos->isEditable());
    auto* portas = tela.Achar<QComboBox>("cmbPortaSerial");
    QVERIFY(portas->isEditable());
    QCOMPARE(Itens(portas), QStringList({"COM1", "COM2", "COM3", "COM4", "TCP:192.168.0.10:9600"}));
    QCOMPARE(Itens(tela.Achar<QComboBox>("cmbBaudRate")),
             QStringList({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                          "38400", "56000", "57600"}));
    QCOMPARE(Itens(tela.Achar<QComboBox>("cmbDataBits")), QStringList({"5", "6", "7", "8"}));
    QCOMPARE(Itens(tela.Achar<QComboBox>("cmbParity")),
             QStringList({"none", "odd", "even", "mark", "space"}));
    QCOMPARE(Itens(tela.Achar<QComboBox>("cmbStopBits")), QStringList({"s1", "s1,5", "s2", ""}));
    QCOMPARE(Itens(tela.Achar<QComboBox>("cmbHandShaking")),
             QStringList({"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}));
    const QString dica = U("Monitora balança que possui o envio de peso recorrente");
    QCOMPARE(tela.Achar<QCheckBox>("chbMonitorar")->toolTip(), dica);
    QCOMPARE(tela.Achar<QCheckBox>("cbCompararPesoAnt")->toolTip(), dica);
  }

  void SemArquivoMostraOsPadroes() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    const std::vector<std::pair<const char*, const char*>> textos = {
        {"edPortaServ", "50994"},
        {"edIntervaloMonitorPesoManual", "300"},
        {"edIntervaloPosEnvPesoApi", "1500"},
        {"edIntervaloVerificaBal", "5000"},
        {"edPerArmzLog", "15"},
        {"cmbBalanca", "balNenhum"},
        {"cmbPortaSerial", ""},
        {"cmbBaudRate", "9600"},
        {"cmbDataBits", "8"},
        {"cmbParity", "none"},
        {"cmbStopBits", "s1"},
        {"cmbHandShaking", "Nenhum"},
        {"edtTimeOut", "3000"},
        {"edIdBalanca", ""},
        {"edIntervaloMonit", "200"},
        {"edQtdTentaLerPeso", "3"},
        {"edIntervaloTentativas", "1000"},
        {"edMargemTolerancia", "0.0029"},
        {"edPesoMinimoApi", "0.005"},
        {"edConsistirZeroMon", "2"},
        {"edCaracterTerminator", "#3"},
        {"edUrlWebHook", ""},
    };
    for (const auto& [nome, texto] : textos) QCOMPARE(tela.TextoDe(nome), U(texto));
    QVERIFY(tela.Achar<QCheckBox>("cbAtivarLogServ")->isChecked());
    for (const char* nome :
         {"cbMonBalManuServ", "ckbAtivarLog", "chbMonitorar", "cbCompararPesoAnt"})
      QVERIFY2(!tela.Achar<QCheckBox>(nome)->isChecked(), nome);
    QCOMPARE(tela->PortaServRun(), 50994);
    QVERIFY(!std::filesystem::exists(pasta / "config.ini"));
  }

  // Tab walks every control of the open tab in screen order, then the two buttons.
  void TabPercorreOsControlesEmOrdem() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    QVERIFY(tela.Ativar());
    auto* abas = tela.Achar<QTabWidget>("pcAbas");
    const std::vector<std::pair<QString, const std::vector<Controle>*>> paginas = {
        {"tsService", &kService}, {"tsBalanca", &kBalanca}, {"tsWebhook", &kWebhook}};
    for (const auto& [pagina, controles] : paginas) {
      abas->setCurrentWidget(tela.Achar<QWidget>(pagina.toLatin1().constData()));
      tela.Achar<QWidget>(controles->front().nome)->setFocus(Qt::OtherFocusReason);
      QStringList esperado, visto;
      for (const auto& c : *controles) esperado << QString::fromLatin1(c.nome);
      // The scale test panel follows the parameters; only "Ativar" is enabled at start.
      if (pagina == "tsBalanca") esperado << "btnConectar";
      esperado << "btnSalvarConfig"
               << "btSair";
      for (qsizetype i = 0; i < esperado.size(); ++i) {
        visto << NomeDoControle(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      QCOMPARE(visto, esperado);
    }
  }

  // Nothing is cut or pushed out of the fixed window: every control and label of each tab gets
  // at least the size it asks for, inside its page, and the "Balança" tab keeps room beside the
  // scale parameters for the scale test panel.
  // The webhook's token is a secret like the API token: masked until the operator asks to see it.
  void TokensMascaradosAteMostrar() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    const std::pair<const char*, const char*> tokens[] = {
        {"edTokenWebHook", "cbMostrarTokenWebHook"}, {"edTokenAPI", "cbMostrarToken"}};
    for (const auto& [campo, caixa] : tokens) {
      auto* token = tela.Achar<QLineEdit>(campo);
      QCOMPARE(token->echoMode(), QLineEdit::Password);
      tela.Achar<QCheckBox>(caixa)->setChecked(true);
      QCOMPARE(token->echoMode(), QLineEdit::Normal);
      tela.Achar<QCheckBox>(caixa)->setChecked(false);
      QCOMPARE(token->echoMode(), QLineEdit::Password);
    }
  }

  void CadaAbaCabeNaJanela() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    tela->show();
    auto* abas = tela.Achar<QTabWidget>("pcAbas");
    for (int i = 0; i < abas->count(); ++i) {
      abas->setCurrentIndex(i);
      QWidget* pagina = abas->widget(i);
      QApplication::processEvents();
      for (QWidget* w : pagina->findChildren<QWidget*>()) {
        bool controle = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w);
        if (!controle || !w->isVisible() || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        QRect area(w->mapTo(pagina, QPoint(0, 0)), w->size());
        QVERIFY2(pagina->rect().contains(area), qPrintable(w->objectName()));
        QSize pedido = qobject_cast<QLineEdit*>(w) ? w->minimumSizeHint() : w->sizeHint();
        QVERIFY2(
            w->width() >= pedido.width() && w->height() >= pedido.height(),
            qPrintable(w->objectName() + " " +
                       (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : QString())));
      }
    }
    auto* pagina = tela.Achar<QWidget>("tsBalanca");
    auto* parametros = tela.Achar<QWidget>("pnConfig");
    int livre =
        pagina->width() - (parametros->mapTo(pagina, QPoint(0, 0)).x() + parametros->width());
    QVERIFY2(livre >= kLarguraPainelTeste, qPrintable(QString::number(livre)));
  }

  // Beside the terminator, the character the chosen model's answers always end with, so the
  // terminator can be set to it; nothing for a model whose answers end in more than one way.
  void FimDoModeloAoLadoDoTerminador() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    tela->show();
    tela.Achar<QTabWidget>("pcAbas")->setCurrentWidget(tela.Achar<QWidget>("tsBalanca"));
    auto* modelo = tela.Achar<QComboBox>("cmbBalanca");
    auto* fim = tela.Achar<QLabel>("lbFimDoModelo");
    const std::pair<int, QString> casos[] = {
        {20, U("fim #13 (CR)")},  // Toledo 9091 8530 8540
        {7, U("fim #13 (CR)")},   // Magna
        {10, U("fim #10 (LF)")},  // Urano POP
        {36, U("fim #3 (ETX)")},  // Siciliano
        {2, QString()},           // Toledo: its B frames end with ETX, the others with CR
    };
    for (const auto& [indice, texto] : casos) {
      modelo->setCurrentIndex(indice);
      QApplication::processEvents();
      QCOMPARE(fim->text(), texto);
      QVERIFY2(fim->width() >= fim->sizeHint().width(), qPrintable(fim->text()));
    }
  }

  // The buttons beside the certificate and the key open a file chooser: a chosen file goes into
  // its field as a whole path, a cancel leaves the field as it was.
  void EscolherCertificadoEChave() {
    PastaTemporaria pasta;
    GravarArquivo(pasta.Caminho() / "servico.crt", "-");
    GravarArquivo(pasta.Caminho() / "servico.key", "-");
    Tela tela(pasta.Caminho());
    tela.Achar<QTabWidget>("pcAbas")->setCurrentIndex(3);
    tela->show();
    struct Caso {
      const char* botao;
      const char* campo;
      const char* arquivo;  // nullptr: the chooser is cancelled
    };
    const Caso casos[] = {{"btCertificadoTLS", "edCertificadoTLS", "servico.crt"},
                          {"btChaveTLS", "edChaveTLS", "servico.key"},
                          {"btChaveTLS", "edChaveTLS", nullptr}};
    QString esperado;
    for (const auto& c : casos) {
      QString pastaVista;
      const char* falha = nullptr;
      QTimer escolher;
      connect(&escolher, &QTimer::timeout, [&] {
        // Found by its name: the offscreen platform does not always make it the active modal.
        auto* dialogo = tela->findChild<QFileDialog*>(QStringLiteral("dlgArquivoTLS"));
        if (!dialogo || !dialogo->isVisible()) return;
        escolher.stop();
        pastaVista = dialogo->directory().absolutePath();
        if (!c.arquivo) return dialogo->reject();
        // Typed into the name field, as an operator does: selectFile() leaves that field alone
        // once it has the focus, and the dialog gets the focus whenever the platform activates
        // it. Name and accept in one go, so the folder's listing arriving cannot come between.
        if (auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          nome->setText(QString::fromLatin1(c.arquivo));
          static_cast<QDialog*>(dialogo)->accept();
          if (!dialogo->isVisible()) return;
          falha = "the chooser refused the file";
        } else {
          falha = "the chooser has no name field";
        }
        dialogo->reject();
      });
      // A chooser that refuses the file stays open, or shows its own "not found" box: every
      // dialog still open then is closed, so the case fails instead of waiting for ever.
      QTimer limite;
      limite.setSingleShot(true);
      connect(&limite, &QTimer::timeout, [&] {
        falha = "the chooser was still open";
        for (auto* janela : QApplication::topLevelWidgets())
          if (auto* dialogo = qobject_cast<QDialog*>(janela); dialogo && dialogo->isVisible())
            dialogo->reject();
      });
      escolher.start(10);
      limite.start(20000);
      tela.Achar<QToolButton>(c.botao)->click();
      escolher.stop();
      limite.stop();
      QVERIFY2(!falha, falha);
      if (c.arquivo) {
        // Empty, the field's chooser starts in the folder of config.ini.
        QCOMPARE(pastaVista, QString::fromStdString(pasta.Caminho().string()));
        esperado = QString::fromStdString((pasta.Caminho() / c.arquivo).string());
      }
      QCOMPARE(tela.TextoDe(c.campo), esperado);
    }
  }
};

RegistroDeGrupo<TesteJanela> registro("Janela");

}  // namespace
}  // namespace tarvex::teste

#include "janela_test.moc"
