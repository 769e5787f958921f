// The key filters of the numeric fields and the checks on leaving the two weight fields.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "configtool/filtro_teclas.h"
#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

// Checks the key filters of the numeric fields and the checks made on leaving a weight field,
// driving the real window through Qt key and mouse events.
class TesteFiltros : public QObject {
  Q_OBJECT

 private slots:
  // Asks the filter directly, with no window: each case gives the filter kind, one character, the
  // decimal separator in force and whether the character must get through.
  void CaracteresAdmitidos() {
    using T = FiltroTeclas::Tipo;
    struct Caso {
      T tipo;
      char32_t caractere;
      char separador;
      bool admite;
    };
    // Digits let backspace and carriage return through as editing keys, but not a non-ASCII digit;
    // Decimal admits only the separator it is given, so ',' passes and '.' is refused with a
    // comma, and the reverse with a dot.
    const Caso casos[] = {
        {T::Digitos, U'0', ',', true},  {T::Digitos, U'9', ',', true},
        {T::Digitos, U'\b', ',', true}, {T::Digitos, U'\r', ',', true},
        {T::Digitos, U'a', ',', false}, {T::Digitos, U',', ',', false},
        {T::Digitos, U'-', ',', false}, {T::Digitos, U' ', ',', false},
        {T::Digitos, U'٣', ',', false}, {T::Decimal, U',', ',', true},
        {T::Decimal, U'.', ',', false}, {T::Decimal, U'5', ',', true},
        {T::Decimal, U'e', ',', false}, {T::Decimal, U'.', '.', true},
        {T::Decimal, U',', '.', false},
    };
    // The failure message shows the character being tested.
    for (const auto& c : casos)
      QVERIFY2(FiltroTeclas::Admite(c.tipo, c.caractere, c.separador) == c.admite,
               qPrintable(QString::fromUcs4(&c.caractere, 1)));
  }

  void DigitarNosCampos() {
    // The expectations below take the comma as the decimal separator, so it is fixed for the whole
    // test.
    RegionalTemporaria virgula(',');
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    // The window is activated so that the focus and the typed keys reach the field.
    QVERIFY(tela.Ativar());
    tela.Achar<QTabWidget>("pcAbas")->setCurrentIndex(1);
    struct Caso {
      const char* campo;
      const char* digitado;
      const char* esperado;
    };
    // Each string is typed key by key. "12a.3,-4" in edtTimeOut keeps only "1234", and "0.5,a7" in
    // edMargemTolerancia keeps "05,7" because the dot is not the separator. The last two fields
    // keep every character as typed.
    const Caso casos[] = {
        {"edtTimeOut", "12a.3,-4", "1234"},    {"edIntervaloMonit", "5 0", "50"},
        {"edQtdTentaLerPeso", "x7", "7"},      {"edIntervaloTentativas", "1e3", "13"},
        {"edConsistirZeroMon", "+2", "2"},     {"edMargemTolerancia", "0.5,a7", "05,7"},
        {"edPesoMinimoApi", "1,25kg", "1,25"}, {"edIdBalanca", "Doca 1,5", "Doca 1,5"},
        {"edPortaServ", "50a", "50a"},
    };
    for (const auto& c : casos) {
      auto* campo = tela.Achar<QLineEdit>(c.campo);
      // A field inside pnConfig sits one level below its tab page, so the page is that panel's
      // parent; any other field's parent is the page itself.
      tela.Achar<QTabWidget>("pcAbas")->setCurrentWidget(
          campo->parentWidget()->objectName() == "pnConfig" ? campo->parentWidget()->parentWidget()
                                                            : campo->parentWidget());
      // The field is cleared so that its default text does not mix with the typed keys.
      campo->clear();
      campo->setFocus();
      QTest::keyClicks(campo, QString::fromUtf8(c.digitado));
      QCOMPARE(campo->text(), U(c.esperado));
    }
    // Editing keys still work in a filtered field.
    auto* timeout = tela.Achar<QLineEdit>("edtTimeOut");
    // After "1234", Backspace leaves "123", Home moves to the start, and Delete removes the '1',
    // giving "23".
    QTest::keyClick(timeout, Qt::Key_Backspace);
    QTest::keyClick(timeout, Qt::Key_Home);
    QTest::keyClick(timeout, Qt::Key_Delete);
    QCOMPARE(timeout->text(), U("23"));
  }

  // Leaving a weight field that holds no number says so and keeps the focus there.
  void SairDeCampoInvalidoAvisaEVolta() {
    struct Caso {
      const char* campo;
      const char* texto;
      const char* mensagem;
    };
    // The rejected text is repeated between "Valor Inválido: " and "!", and the format shown
    // differs by field; this includes an empty text.
    const Caso casos[] = {
        {"edMargemTolerancia", "", "Valor Inválido: ! Tente este formato (0,0000)"},
        {"edMargemTolerancia", "0,1", "Valor Inválido: 0,1! Tente este formato (0,0000)"},
        {"edPesoMinimoApi", "abc", "Valor Inválido: abc! Tente este formato (0,000)"},
    };
    for (const auto& c : casos) {
      // Each case gets a new folder and a new window, so every field starts from its defaults.
      PastaTemporaria pasta;
      Tela tela(pasta.Caminho());
      QVERIFY(tela.Ativar());
      tela.Achar<QTabWidget>("pcAbas")->setCurrentIndex(1);
      auto* campo = tela.Achar<QLineEdit>(c.campo);
      campo->setFocus();
      campo->setText(U(c.texto));
      Dialogos dialogos;
      QTest::keyClick(campo, Qt::Key_Tab);
      // The dialog can appear only after the event loop runs, so the count is polled.
      QTRY_COMPARE(dialogos.Vistos().size(), 1u);
      QCOMPARE(dialogos.Vistos()[0].texto, U(c.mensagem));
      // The window's own focus: the dialog may leave no window active on this platform.
      QTRY_COMPARE(tela->focusWidget(), static_cast<QWidget*>(campo));
      // After a short wait there is still only one dialog: putting the focus back did not start a
      // second check.
      QTest::qWait(50);
      QCOMPARE(dialogos.Vistos().size(), 1u);
    }
  }

  // A click on "Salvar Config" straight from a field holding no number does not save: the
  // field's check speaks and the focus goes back to it.
  void SalvarDeDentroDeCampoInvalidoNaoGrava() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    QVERIFY(tela.Ativar());
    tela.Achar<QTabWidget>("pcAbas")->setCurrentIndex(1);
    auto* campo = tela.Achar<QLineEdit>("edPesoMinimoApi");
    campo->setFocus();
    campo->setText(U(""));
    Dialogos dialogos;
    QTest::mouseClick(tela.Achar<QPushButton>("btnSalvarConfig"), Qt::LeftButton);
    QTRY_COMPARE(dialogos.Textos(), QStringList{U("Valor Inválido: ! Tente este formato (0,000)")});
    QTRY_COMPARE(tela->focusWidget(), static_cast<QWidget*>(campo));
    // No config.ini in the folder shows that the click saved nothing.
    QVERIFY(!std::filesystem::exists(pasta / "config.ini"));
  }

  void SairDeCampoValidoSegueAdiante() {
    RegionalTemporaria virgula(',');
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    QVERIFY(tela.Ativar());
    tela.Achar<QTabWidget>("pcAbas")->setCurrentIndex(1);
    auto* campo = tela.Achar<QLineEdit>("edMargemTolerancia");
    campo->setFocus();
    // Four decimals with the comma is accepted, so Tab goes on to the next field in the tab order,
    // with no dialog.
    campo->setText(U("0,0100"));
    Dialogos dialogos;
    QTest::keyClick(campo, Qt::Key_Tab);
    QTest::qWait(50);
    QVERIFY(dialogos.Vistos().empty());
    QCOMPARE(QApplication::focusWidget(), tela.Achar<QWidget>("edPesoMinimoApi"));
  }
};

// Registers the class as the "Filtros" test group.
RegistroDeGrupo<TesteFiltros> registro("Filtros");

}  // namespace
}  // namespace tarvex::teste

#include "filtros_test.moc"
