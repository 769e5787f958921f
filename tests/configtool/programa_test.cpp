// Ordivo as a user starts it: its options, and the folder it edits.
#include <signal.h>

#include <QTest>
#include <chrono>

#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

class TestePrograma : public QObject {
  Q_OBJECT

 private slots:
  void OpcoesSemTela() {
    struct Caso {
      std::vector<std::string> argumentos;
      int codigo;
      const char* saida;
    };
    const Caso casos[] = {
        {{"--help"}, 0, "--dir PASTA"},
        {{"--version"}, 0, "Ordivo 1.0.0.0"},
        {{"--nada"}, 2, "opção desconhecida: --nada"},
    };
    for (const auto& c : casos) {
      std::vector<std::string> argumentos{Programa("Ordivo")};
      argumentos.insert(argumentos.end(), c.argumentos.begin(), c.argumentos.end());
      // No display at all: these options answer before Qt starts.
      Processo ordivo(argumentos, {"QT_QPA_PLATFORM=xcb", "DISPLAY="});
      QCOMPARE(ordivo.AguardarFim(std::chrono::seconds(10)), std::optional<int>(c.codigo));
      QVERIFY2(ordivo.Saida().find(c.saida) != std::string::npos, ordivo.Saida().c_str());
    }
  }

  // Started on a folder without config.ini under a comma locale, the window opens and leaves
  // the folder as it was until the operator saves.
  void AbreSemCriarOArquivo() {
    PastaTemporaria pasta;
    Processo ordivo({Programa("Ordivo"), "--dir", pasta.Caminho().string()},
                    {"QT_QPA_PLATFORM=offscreen", "LC_ALL=pt_BR.UTF-8"});
    QTest::qWait(1500);
    QVERIFY2(!ordivo.AguardarFim(std::chrono::milliseconds(0)), ordivo.Saida().c_str());
    QVERIFY(std::filesystem::is_empty(pasta.Caminho()));
    ordivo.Sinalizar(SIGTERM);
    QVERIFY(ordivo.AguardarFim(std::chrono::seconds(10)).has_value());
  }
};

RegistroDeGrupo<TestePrograma> registro("Programa");

}  // namespace
}  // namespace tarvex::teste

#include "programa_test.moc"
