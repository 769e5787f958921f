// The scale test panel: its texts from a table, then the panel on the window against the
// simulated scale on a pseudo-terminal (activation, reads, price, commands, monitoring, closing
// during a read) and the port search.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "configtool/painel_teste.h"
#include "scale/codigos_peso.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

// Whether nothing holds the port: the scale's serial back-end locks it while open.
bool PortaSemDono(const std::string& caminho) {
  int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool livre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return livre;
}

QStringList Itens(QComboBox* lista) {
  QStringList itens;
  for (int i = 0; i < lista->count(); ++i) itens << lista->itemText(i);
  return itens;
}

// The window on a folder of its own, its panel pointed at a simulated scale.
class Bancada {
 public:
  Bancada(const std::string& porta, int modelo) : tela_(pasta_.Caminho()) {
    tela_.Achar<QComboBox>("cmbBalanca")->setCurrentIndex(modelo);
    tela_.Escrever("cmbPortaSerial", QString::fromStdString(porta));
    tela_.Escrever("edtTimeOut", QStringLiteral("800"));
  }
  Tela& operator*() { return tela_; }
  Tela* operator->() { return &tela_; }

  TPainelTeste* Painel() { return tela_.Achar<TPainelTeste>("pnOpcoes"); }
  QPushButton* Botao(const char* nome) { return tela_.Achar<QPushButton>(nome); }
  QString Rotulo(const char* nome) { return tela_.Achar<QLabel>(nome)->text(); }
  QString Memo() { return tela_.Achar<QPlainTextEdit>("Memo1")->toPlainText(); }

  // Clicks and waits, with the event loop running, until the panel is free again.
  bool Clicar(const char* nome) {
    Botao(nome)->click();
    return AguardarLivre();
  }
  bool AguardarLivre() {
    return QTest::qWaitFor([this] { return !Painel()->Ocupado(); }, 15000);
  }
  bool Ativar() { return Clicar("btnConectar") && !Botao("btnDesconectar")->isHidden(); }

 private:
  PastaTemporaria pasta_;
  Tela tela_;
};

class TesteTextosDoPainel : public QObject {
  Q_OBJECT

 private slots:
  void RespostaLegivel() {
    const std::vector<std::pair<std::string, const char*>> casos = {
        {"\x02"
         "01\x03",
         "#2 0 1 #3 "},
        {"\"'`", "#34 #39 #96 "},
        {"!#$%&()_a~", "! # $ % & ( ) _ a ~ "},
        {std::string("\0\x7f\x80\xe9\xff", 5), "#0 #127 #128 #233 #255 "},
        {"\r\n", "#13 #10 "},
        {"", ""},
    };
    for (const auto& [bytes, texto] : casos)
      QCOMPARE(QString::fromStdString(FormatarResposta(bytes)), QString::fromLatin1(texto));
  }

  // Ten-thousandths: only the last separator counts, whichever it is.
  void PrecoDigitado() {
    const std::vector<std::pair<const char*, std::int64_t>> casos = {
        {"9,99", 99900},
        {"1.234,56", 12345600},
        {"1,234.56", 12345600},
        {"  12.5 ", 125000},
        {"", 0},
        {"abc", 0},
        {"12a", 0},
        {",", 0},
        {"1e3", 0},
        {".5", 5000},
        {"1.2.3", 123000},
        {"0,12345", 1235},
        {"0,00004", 0},
        {"-5", -50000},
        {"007", 70000},
        {"9999,99", 99999900},
    };
    for (const auto& [texto, valor] : casos) QCOMPARE(LerPrecoKg(texto), valor);
    QVERIFY(LerPrecoKg("123456789012345678901234") > 99999900);
  }

  void TextoDeCadaLeitura() {
    const std::vector<std::pair<double, const char*>> casos = {
        {1.5, "Leitura OK !"},
        {0.001, "Leitura OK !"},
        {std::numeric_limits<double>::quiet_NaN(), "Leitura OK !"},
        {0, "TimeOut !\r\nColoque o produto sobre a Balança!"},
        {kPesoInstavel, "Peso Instavel ! \r\nTente Nova Leitura"},
        {kPesoNegativo, "Peso Negativo !"},
        {kSobrecarga, "Sobrepeso !"},
        {kSemLeitura, "Falha na Leitura ! (código -9)"},
        {kPesoLetraC, "Falha na Leitura ! (código -11)"},
    };
    for (const auto& [peso, texto] : casos)
      QCOMPARE(QString::fromStdString(TextoDaLeitura(peso)), U(texto));
  }
};

class TestePainel : public QObject {
  Q_OBJECT

 private slots:
  void ComecaInativo() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    auto* painel = tela.Achar<TPainelTeste>("pnOpcoes");
    QCOMPARE(painel->title(), U("Teste da Balança"));
    auto* ativar = tela.Achar<QPushButton>("btnConectar");
    QCOMPARE(ativar->text(), U("Ativar"));
    QVERIFY(ativar->isEnabled() && !ativar->isHidden());
    auto* desativar = tela.Achar<QPushButton>("btnDesconectar");
    QCOMPARE(desativar->text(), U("Desativar"));
    QVERIFY(desativar->isHidden() && !desativar->isEnabled());
    for (const char* nome : {"btnLerPeso", "edPrecoKg", "btEnviarPrecoKg"})
      QVERIFY2(!tela.Achar<QWidget>(nome)->isEnabled(), nome);
    QCOMPARE(tela.Achar<QPushButton>("btEnviarPrecoKg")->text(), U("Enviar Preço/Kg"));
    QCOMPARE(tela.TextoDe("edPrecoKg"), U("9,99"));
    QVERIFY(tela.Achar<QWidget>("pnOpcoesAdicionais")->isHidden());
    QCOMPARE(tela.Achar<QToolButton>("btSearchPorts")->toolTip(), U("Procurar Impressoras USB"));
    auto* peso = tela.Achar<QLabel>("sttPeso");
    QVERIFY(peso->text().isEmpty() && peso->font().bold());
    QCOMPARE(peso->font().pixelSize(), 16);
  }

  // Activate, then one read per state of the scale; a silent scale after a good read must
  // not leave "Leitura OK !" on screen.
  void LeiturasDoSimulador() {
    RegionalTemporaria virgula(',');
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2", "--peso", "1.5"});
    Bancada bancada(simulador.Porta(), 2);
    QVERIFY(bancada.Ativar());
    QVERIFY(bancada.Botao("btnConectar")->isHidden());
    QVERIFY(bancada.Botao("btnLerPeso")->isEnabled());
    QVERIFY(!bancada->Achar<QWidget>("pnConfig")->isEnabled());
    QVERIFY(!PortaSemDono(simulador.Porta()));
    struct Caso {
      std::vector<std::string> comandos;
      const char* peso;
      const char* memo;
    };
    const std::vector<Caso> casos = {
        {{}, "1,500", "Leitura OK !"},
        {{"instavel"}, "-1,000", "Peso Instavel ! \nTente Nova Leitura"},
        {{"estavel", "peso 0"}, "0,000", "TimeOut !\nColoque o produto sobre a Balança!"},
        {{"peso 2,25"}, "2,250", "Leitura OK !"},
        {{"silencio"}, "-9,000", "Falha na Leitura ! (código -9)"},
    };
    for (const auto& c : casos) {
      for (const auto& comando : c.comandos)
        QVERIFY(simulador.Comando(comando).rfind("OK", 0) == 0);
      QVERIFY(bancada.Clicar("btnLerPeso"));
      QCOMPARE(bancada.Rotulo("sttPeso"), U(c.peso));
      QCOMPARE(bancada.Memo(), U(c.memo));
    }
    // The Toledo's answer opens with STX, which only a code shows.
    simulador.Comando("estavel");
    QVERIFY(bancada.Clicar("btnLerPeso"));
    QVERIFY2(bancada.Rotulo("sttResposta").startsWith("#2 "),
             qPrintable(bancada.Rotulo("sttResposta")));
    QVERIFY(dialogos.Vistos().empty());
    QVERIFY(bancada.Clicar("btnDesconectar"));
    QVERIFY(!bancada.Botao("btnConectar")->isHidden() && bancada.Botao("btnConectar")->isEnabled());
    QVERIFY(!bancada.Botao("btnLerPeso")->isEnabled());
    QVERIFY(bancada->Achar<QWidget>("pnConfig")->isEnabled());
    QVERIFY(PortaSemDono(simulador.Porta()));
  }

  // The window keeps answering while a silent scale is waited for; the panel's buttons are
  // disabled meanwhile, and the outcome reaches the memo on the window's thread.
  void JanelaViveDuranteALeitura() {
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2", "--peso", "1.5"});
    Bancada bancada(simulador.Porta(), 2);
    bancada->Escrever("edtTimeOut", QStringLiteral("1500"));
    QVERIFY(bancada.Ativar());
    auto* memo = bancada->Achar<QPlainTextEdit>("Memo1");
    QThread* janela = QThread::currentThread();
    bool foraDaJanela = false;
    connect(
        memo, &QPlainTextEdit::textChanged, memo,
        [&] { foraDaJanela |= QThread::currentThread() != janela; }, Qt::DirectConnection);
    QVERIFY(bancada.Clicar("btnLerPeso"));
    QCOMPARE(bancada.Memo(), U("Leitura OK !"));

    simulador.Comando("silencio");
    int batidas = 0;
    QTimer relogio;
    connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(20);
    bancada.Botao("btnLerPeso")->click();
    for (const char* nome : {"btnLerPeso", "btnDesconectar", "btEnviarPrecoKg", "edPrecoKg"})
      QVERIFY2(!bancada->Achar<QWidget>(nome)->isEnabled(), nome);
    QVERIFY(bancada.AguardarLivre());
    relogio.stop();
    QVERIFY2(batidas >= 20, qPrintable(QString::number(batidas)));
    QCOMPARE(bancada.Memo(), U("Falha na Leitura ! (código -9)"));
    QVERIFY(bancada.Botao("btnLerPeso")->isEnabled());
    QVERIFY(!foraDaJanela);
  }

  // An empty "TimeOut" waits 2000 ms, not the 3000 of a new config.ini: a scale that answers
  // 2.7 s after the request is given up on (a 3 s wait would read it), and not before 2 s. Both
  // hold however slow the machine is but for a stall of half a second at the very deadline.
  void TimeOutVazioEsperaDoisSegundos() {
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2"});
    Bancada bancada(simulador.Porta(), 2);
    QVERIFY(bancada.Ativar());
    bancada->Escrever("edtTimeOut", QString());
    simulador.Comando("atraso 2700");
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(bancada.Clicar("btnLerPeso"));
    const qint64 decorrido = relogio.elapsed();
    QVERIFY2(decorrido >= 2000, qPrintable(QString::number(decorrido)));
    QCOMPARE(bancada.Memo(), U("Falha na Leitura ! (código -9)"));
  }

  void PrecoAceitoRecusadoEForaDoVisor() {
    RegionalTemporaria virgula(',');
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2"});
    Bancada bancada(simulador.Porta(), 2);
    QVERIFY(bancada.Ativar());
    QVERIFY(bancada.Clicar("btEnviarPrecoKg"));
    QVERIFY(!simulador.AguardarRecebido("PRECO 000999").empty());
    simulador.Comando("preco recusar");
    bancada->Escrever("edPrecoKg", QStringLiteral("1.234,56"));
    QVERIFY(bancada.Clicar("btEnviarPrecoKg"));
    QVERIFY(!simulador.AguardarRecebido("PRECO 123456").empty());
    bancada->Escrever("edPrecoKg", QStringLiteral("12345,67"));
    QVERIFY(bancada.Clicar("btEnviarPrecoKg"));
    QCOMPARE(bancada.Memo(), U("Preço/Kg enviado com sucesso\n"
                               "Erro ao enviar Preço/Kg\n"
                               "Erro ao enviar Preço/Kg: o preço deve estar entre 0,00 e 9999,99"));
    QCOMPARE(simulador.Requisicoes(), 2);
    QVERIFY(dialogos.Vistos().empty());
  }

  // Offered only while a scale that takes them is active.
  void ComandosDoOperador() {
    Dialogos dialogos;
    SimuladorBalancaTeste toledo({"--pty", "--modelo", "2"});
    Bancada bancada(toledo.Porta(), 2);
    auto* comandos = bancada->Achar<QWidget>("pnOpcoesAdicionais");
    QVERIFY(bancada.Ativar());
    QVERIFY(!comandos->isHidden());
    QCOMPARE(bancada.Botao("btZerarDispositivo")->text(), U("Zerar Dispositivo"));
    QVERIFY(bancada.Clicar("btAtivarTara"));
    QVERIFY(!toledo.AguardarRecebido("COMANDO T").empty());
    QCOMPARE(bancada.Memo(), U("Comando enviado: Ativar Tara"));
    QVERIFY(bancada.Clicar("btnDesconectar"));
    QVERIFY(comandos->isHidden());

    SimuladorBalancaTeste generica({"--pty", "--modelo", "16"});
    bancada->Escrever("cmbPortaSerial", QString::fromStdString(generica.Porta()));
    bancada->Achar<QComboBox>("cmbBalanca")->setCurrentIndex(16);
    QVERIFY(bancada.Ativar());
    QVERIFY(comandos->isHidden());
    QVERIFY(dialogos.Vistos().empty());
  }

  void PortaQueNaoAbre() {
    Dialogos dialogos;
    const std::string porta = "/dev/ttyNenhumaDoTarvex";
    Bancada bancada(porta, 2);
    QVERIFY(bancada.Clicar("btnConectar"));
    QVERIFY(QTest::qWaitFor([&] { return !dialogos.Vistos().empty(); }, 5000));
    QCOMPARE(dialogos.Vistos().front().icone, QMessageBox::Critical);
    QVERIFY2(dialogos.Vistos().front().texto.contains(QString::fromStdString(porta)),
             qPrintable(dialogos.Vistos().front().texto));
    QVERIFY(!bancada.Botao("btnConectar")->isHidden() && bancada.Botao("btnConectar")->isEnabled());
    QVERIFY(bancada.Botao("btnDesconectar")->isHidden());
    QVERIFY(!bancada.Botao("btnLerPeso")->isEnabled());
    QVERIFY(bancada->Achar<QWidget>("pnConfig")->isEnabled());
  }

  // A list that shows nothing (a number from config.ini outside its items) is named, and the
  // scale is not opened with a made-up setting.
  void ListaSemItemNaoAtiva() {
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2"});
    Bancada bancada(simulador.Porta(), 2);
    bancada->Achar<QComboBox>("cmbBaudRate")->setCurrentIndex(-1);
    bancada.Botao("btnConectar")->click();
    QCOMPARE(dialogos.Textos(), QStringList({U("Escolha um item em \"Baud rate\".")}));
    QVERIFY(!bancada.Painel()->Ocupado());
    QVERIFY(!bancada.Botao("btnConectar")->isHidden());
    QVERIFY(PortaSemDono(simulador.Porta()));
  }

  // A listening scale's weights reach the labels through the monitoring alone.
  void MonitorarMostraOQueABalancaEnvia() {
    RegionalTemporaria virgula(',');
    Dialogos dialogos;
    SimuladorBalancaTeste lider({"--pty", "--modelo", "11", "--peso", "2.5"});
    Bancada bancada(lider.Porta(), 11);
    bancada->Marcar("chbMonitorar", true);
    QVERIFY(bancada.Ativar());
    QVERIFY(QTest::qWaitFor([&] { return bancada.Rotulo("sttPeso") == U("2,500"); }, 5000));
    QCOMPARE(bancada.Memo(), U("Leitura OK !"));
    lider.Comando("peso 3");
    QVERIFY(QTest::qWaitFor([&] { return bancada.Rotulo("sttPeso") == U("3,000"); }, 5000));
  }

  // The panel monitors with its own period: the service's "Intervalo Monitora Balança (ms)",
  // however long or switched off, leaves the weights of the test coming as they come.
  void MonitorarComOPeriodoDoPainel() {
    RegionalTemporaria virgula(',');
    for (const char* intervaloDoServico : {"60000", "0"}) {
      Dialogos dialogos;
      SimuladorBalancaTeste lider({"--pty", "--modelo", "11", "--peso", "4.5"});
      Bancada bancada(lider.Porta(), 11);
      bancada->Escrever("edIntervaloMonit", QString::fromLatin1(intervaloDoServico));
      bancada->Marcar("chbMonitorar", true);
      QVERIFY(bancada.Ativar());
      QVERIFY2(QTest::qWaitFor([&] { return bancada.Rotulo("sttPeso") == U("4,500"); }, 10000),
               intervaloDoServico);
      QCOMPARE(bancada->TextoDe("edIntervaloMonit"), QString::fromLatin1(intervaloDoServico));
    }
  }

  // Closing during a read waits for its end, then closes the window and frees the port.
  void FecharDuranteALeitura() {
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2", "--peso", "1"});
    Bancada bancada(simulador.Porta(), 2);
    bancada->Escrever("edtTimeOut", QStringLiteral("1000"));
    (*bancada)->show();
    QVERIFY(bancada.Ativar());
    simulador.Comando("silencio");
    bancada.Botao("btnLerPeso")->click();
    QVERIFY(!(*bancada)->close());
    QVERIFY((*bancada)->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !(*bancada)->isVisible(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return PortaSemDono(simulador.Porta()); }, 5000));
    QVERIFY(dialogos.Vistos().empty());
  }

  void FecharSemLeituraLiberaAPorta() {
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2"});
    Bancada bancada(simulador.Porta(), 2);
    (*bancada)->show();
    QVERIFY(bancada.Ativar());
    QVERIFY((*bancada)->close());
    QVERIFY(QTest::qWaitFor([&] { return PortaSemDono(simulador.Porta()); }, 5000));
    QVERIFY(!bancada.Botao("btnConectar")->isHidden());
  }

  // The search refills the list: what the machine has, then the two fixed items; the text
  // typed in the list stays.
  void ProcurarPortas() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    auto* painel = tela.Achar<TPainelTeste>("pnOpcoes");
    auto* lista = tela.Achar<QComboBox>("cmbPortaSerial");
    auto* procurar = tela.Achar<QToolButton>("btSearchPorts");
    tela.Escrever("cmbPortaSerial", QStringLiteral("/dev/ttyACM7"));
    painel->DefinirBuscaDePortas([] { return std::vector<std::string>{}; });
    procurar->click();
    QCOMPARE(Itens(lista), QStringList({"LPT1", "TCP:192.168.0.31:9100"}));
    QCOMPARE(lista->currentText(), U("/dev/ttyACM7"));
    painel->DefinirBuscaDePortas([] {
      return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB1", "USB:lp0"};
    });
    procurar->click();
    QCOMPARE(Itens(lista), QStringList({"/dev/ttyS0", "/dev/ttyUSB1", "USB:lp0", "LPT1",
                                        "TCP:192.168.0.31:9100"}));
    QCOMPARE(lista->currentText(), U("/dev/ttyACM7"));
  }

  // On this machine: whatever it finds is a device node or a USB printer, before the two
  // fixed items.
  void ProcurarPortasDaMaquina() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    auto* lista = tela.Achar<QComboBox>("cmbPortaSerial");
    tela.Achar<QToolButton>("btSearchPorts")->click();
    QStringList itens = Itens(lista);
    QVERIFY(itens.size() >= 2);
    QCOMPARE(itens.mid(itens.size() - 2), QStringList({"LPT1", "TCP:192.168.0.31:9100"}));
    for (const QString& item : itens.mid(0, itens.size() - 2))
      QVERIFY2(item.startsWith("/dev/") || item.startsWith("USB:"), qPrintable(item));
  }

  // With the commands shown and a reading on the labels, every control of the panel still fits
  // the page at its size.
  void PainelAtivoCabeNaAba() {
    Dialogos dialogos;
    SimuladorBalancaTeste simulador({"--pty", "--modelo", "2"});
    Bancada bancada(simulador.Porta(), 2);
    (*bancada)->show();
    QVERIFY(bancada.Ativar());
    QVERIFY(bancada.Clicar("btnLerPeso"));
    auto* pagina = bancada->Achar<QWidget>("tsBalanca");
    bancada->Achar<QTabWidget>("pcAbas")->setCurrentWidget(pagina);
    QApplication::processEvents();
    auto* painel = bancada.Painel();
    for (QWidget* w : painel->findChildren<QWidget*>()) {
      if (!w->isVisible() || w->parentWidget() == nullptr ||
          w->objectName().startsWith(QLatin1String("qt_")))
        continue;
      if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) &&
          !qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w))
        continue;
      QRect area(w->mapTo(pagina, QPoint(0, 0)), w->size());
      QVERIFY2(pagina->rect().contains(area), qPrintable(w->objectName()));
      QSize pedido = qobject_cast<QAbstractButton*>(w) ? w->sizeHint() : w->minimumSizeHint();
      QVERIFY2(w->width() >= pedido.width() && w->height() >= pedido.height(),
               qPrintable(w->objectName()));
    }
  }
};

RegistroDeGrupo<TesteTextosDoPainel> registroTextos("TextosDoPainel");
RegistroDeGrupo<TestePainel> registroPainel("Painel");

}  // namespace
}  // namespace tarvex::teste

#include "painel_teste_test.moc"
