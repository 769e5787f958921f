// The scales of the machine: the picker over two instance folders made here (their ports, models,
// ids and whether their services answer), the title of the window it opens, and what the window
// tells a user who may not save, before anything is typed.
#include <grp.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <optional>

#include "configtool/instancias.h"
#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

namespace fs = std::filesystem;

// TARVEX_INSTANCIAS names `raiz` for one test.
class RaizTemporaria {
 public:
  explicit RaizTemporaria(const fs::path& raiz)
      : anterior_(qEnvironmentVariableIsSet(kVariavelRaizDasInstancias)
                      ? std::optional<QByteArray>(qgetenv(kVariavelRaizDasInstancias))
                      : std::nullopt) {
    qputenv(kVariavelRaizDasInstancias, QByteArray::fromStdString(raiz.string()));
  }
  ~RaizTemporaria() {
    if (anterior_)
      qputenv(kVariavelRaizDasInstancias, *anterior_);
    else
      qunsetenv(kVariavelRaizDasInstancias);
  }

 private:
  std::optional<QByteArray> anterior_;
};

void CriarInstancia(const fs::path& pasta, int porta, int modelo, const std::string& id,
                    const std::string& extra = "") {
  fs::create_directories(pasta);
  GravarArquivo(pasta / "config.ini", "[Service]\nPorta=" + std::to_string(porta) + "\n" + extra +
                                          "[Balanca]\nModelo=" + std::to_string(modelo) +
                                          "\nIdBalanca=" + id + "\n");
}

QStringList Linha(QTreeWidget* lista, int linha) {
  QStringList textos;
  for (int c = 0; c < lista->columnCount(); ++c) textos << lista->topLevelItem(linha)->text(c);
  return textos;
}

// This process as the user nobody for a while, so that the folders' modes apply to it as they
// apply to an operator; root keeps the saved ids to come back.
class ComoNinguem {
 public:
  ComoNinguem() {
    grupos_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
    ::getgroups(static_cast<int>(grupos_.size()), grupos_.data());
    ok_ = ::setgroups(0, nullptr) == 0 && ::setresgid(kNinguem, kNinguem, -1) == 0 &&
          ::setresuid(kNinguem, kNinguem, -1) == 0;
  }
  ~ComoNinguem() {
    (void)!::setresuid(0, 0, -1);
    (void)!::setresgid(0, 0, -1);
    (void)!::setgroups(grupos_.size(), grupos_.data());
  }
  bool Ok() const { return ok_; }

 private:
  static constexpr unsigned kNinguem = 65534;
  std::vector<gid_t> grupos_;
  bool ok_ = false;
};

class TesteInstancias : public QObject {
  Q_OBJECT

 private slots:
  // Two instances, one whose service answers (here refusing the token: it listens all the same)
  // and one whose port is closed; a hidden folder and a plain file are no instances.
  void SeletorMostraAsInstancias() {
    PastaTemporaria raiz;
    ServicoFalso servico(401);
    const int fechada = PortaLivre();
    CriarInstancia(raiz / "balanca1", servico.Porta(), 2, "DOCA-01", "TokenAPI=s3gr3d0\n");
    CriarInstancia(raiz / "balanca2", fechada, 36, "CAIXA-02");
    fs::create_directories(raiz / ".oculta");
    GravarArquivo(raiz / "notas.txt", "-");

    TfrmInstancias seletor(ListarInstancias(raiz.Caminho()));
    seletor.show();
    auto* lista = seletor.findChild<QTreeWidget*>(QStringLiteral("lvInstancias"));
    QVERIFY(lista);
    QCOMPARE(lista->topLevelItemCount(), 2);
    // Asked without holding up the list: the services answer afterwards.
    QVERIFY(!seletor.Verificado());
    QCOMPARE(lista->topLevelItem(0)->text(4), U(kServicoVerificando));
    QVERIFY(QTest::qWaitFor([&] { return seletor.Verificado(); }, 10000));
    QCOMPARE(Linha(lista, 0), (QStringList{"balanca1", QString::number(servico.Porta()),
                                           "balToledo", "DOCA-01", U(kServicoAtivo)}));
    QCOMPARE(Linha(lista, 1), (QStringList{"balanca2", QString::number(fechada), "balSiciliano",
                                           "CAIXA-02", U(kServicoParado)}));
    QCOMPARE(servico.Pedidos(), QStringList{"GET /test HTTP/1.1"});

    QVERIFY(!seletor.Escolhida());
    lista->setCurrentItem(lista->topLevelItem(1));
    seletor.findChild<QPushButton*>(QStringLiteral("btAbrir"))->click();
    QVERIFY(seletor.Escolhida());
    QCOMPARE(seletor.Escolhida()->Pasta, raiz / "balanca2");

    // The window opened on it names it, and edits its file.
    RaizTemporaria comoRaiz(raiz.Caminho());
    Tela tela(seletor.Escolhida()->Pasta / "");
    QCOMPARE(tela->windowTitle(), U("Ordivo - balanca2"));
    QCOMPARE(tela.TextoDe("edIdBalanca"), U("CAIXA-02"));
    QCOMPARE(tela.TextoDe("edPortaServ"), QString::number(fechada));
  }

  // Without instance folders the tool starts as before: nothing to choose, a plain title.
  void SemInstanciasNadaAEscolher() {
    PastaTemporaria raiz;
    QVERIFY(!ListarInstancias(raiz / "nenhuma").Oferecer());
    QVERIFY(!ListarInstancias(raiz.Caminho()).Oferecer());
    GravarArquivo(raiz / "notas.txt", "-");
    QVERIFY(!ListarInstancias(raiz.Caminho()).Oferecer());
    fs::create_directories(raiz / "fora");
    RaizTemporaria comoRaiz(raiz / "nenhuma");
    Tela tela(raiz / "fora");
    QCOMPARE(tela->windowTitle(), U("Ordivo"));
    QVERIFY(tela.Achar<QLabel>("lbAcesso")->isHidden());
    QVERIFY(tela.Achar<QPushButton>("btnSalvarConfig")->isEnabled());
  }

  // A user who may not save is told so as the window opens, with who may: the folder's owner and
  // group, by their modes, besides root. Save is off, so nothing typed is lost to a refusal; a
  // folder the user cannot enter shows defaults, and says so.
  void SemPermissaoDizQuemPodeSalvar() {
    if (::getuid() != 0) QSKIP("plays another user: needs root");
#if defined(__SANITIZE_THREAD__)
    QSKIP("changing the process's user under ThreadSanitizer");
#endif
    PastaTemporaria raiz;
    fs::permissions(raiz.Caminho(), fs::perms(0755));
    const std::string daemon = "daemon";  // uid and gid 1 on every Debian system
    struct Caso {
      const char* nome;
      fs::perms modo;
      bool doDaemon;
      const char* aviso;  // after the file's path
      bool mostraOArquivo;
      fs::perms modoDoArquivo = fs::perms(0644);
    };
    const Caso casos[] = {
        {"doRoot", fs::perms(0755), false, ". Podem salvá-lo: root (sudo Ordivo).", true},
        {"doDaemon", fs::perms(0775), true,
         ". Podem salvá-lo: root (sudo Ordivo), o usuário daemon ou o grupo daemon.", true},
        {"fechada", fs::perms(0750), true,
         ": os valores mostrados são os padrões, não os do arquivo. Podem abri-lo: root (sudo "
         "Ordivo), o usuário daemon ou o grupo daemon.",
         false},
        {"arquivoFechado", fs::perms(0755), true,
         ": os valores mostrados são os padrões, não os do arquivo. Podem abri-lo: root (sudo "
         "Ordivo) ou o usuário daemon.",
         false, fs::perms(0600)},
    };
    for (const auto& c : casos) {
      const fs::path pasta = raiz / c.nome;
      CriarInstancia(pasta, 50995, 2, "DOCA-01");
      if (c.doDaemon) {
        QCOMPARE(::chown(pasta.c_str(), 1, 1), 0);
        QCOMPARE(::chown((pasta / "config.ini").c_str(), 1, 1), 0);
      }
      fs::permissions(pasta, c.modo);
      fs::permissions(pasta / "config.ini", c.modoDoArquivo);
      ComoNinguem ninguem;
      QVERIFY(ninguem.Ok());
      Tela tela(pasta);
      auto* aviso = tela.Achar<QLabel>("lbAcesso");
      QVERIFY2(!aviso->isHidden(), c.nome);
      const QString arquivo = QString::fromStdString((pasta / "config.ini").string());
      QVERIFY2(aviso->text().contains(arquivo + U(c.aviso)), qPrintable(aviso->text()));
      QVERIFY(!tela.Achar<QPushButton>("btnSalvarConfig")->isEnabled());
      QCOMPARE(tela.TextoDe("edIdBalanca"), c.mostraOArquivo ? U("DOCA-01") : QString());
    }
  }

  // The picker tells the same before the window opens; a root this user cannot list is offered
  // too, to say who may.
  void SeletorAvisaAntesDeAbrir() {
    if (::getuid() != 0) QSKIP("plays another user: needs root");
#if defined(__SANITIZE_THREAD__)
    QSKIP("changing the process's user under ThreadSanitizer");
#endif
    PastaTemporaria base;
    fs::permissions(base.Caminho(), fs::perms(0755));
    const fs::path raiz = base / "tarvex";
    CriarInstancia(raiz / "balanca1", PortaLivre(), 2, "DOCA-01");
    std::optional<InstanciasDaMaquina> instancias, fechadas;
    {
      ComoNinguem ninguem;
      QVERIFY(ninguem.Ok());
      instancias = ListarInstancias(raiz);
    }
    TfrmInstancias seletor(std::move(*instancias));
    auto* aviso = seletor.findChild<QLabel*>(QStringLiteral("lbAviso"));
    QVERIFY(!aviso->isHidden());
    QVERIFY2(aviso->text().contains(U("Podem salvá-lo: root (sudo Ordivo).")),
             qPrintable(aviso->text()));

    QCOMPARE(::chown(raiz.c_str(), 1, 1), 0);
    fs::permissions(raiz, fs::perms(0750));
    {
      ComoNinguem ninguem;
      QVERIFY(ninguem.Ok());
      fechadas = ListarInstancias(raiz);
    }
    QVERIFY(fechadas->Oferecer());
    QVERIFY(fechadas->Instancias.empty());
    QCOMPARE(U(fechadas->Aviso.c_str()),
             U("Sem permissão para ver as balanças de ") + QString::fromStdString(raiz.string()) +
                 U(". Podem vê-las: root (sudo Ordivo), o usuário daemon ou o grupo daemon."));
    TfrmInstancias semLista(std::move(*fechadas));
    QVERIFY(!semLista.findChild<QLabel*>(QStringLiteral("lbAviso"))->isHidden());
    QVERIFY(!semLista.findChild<QPushButton*>(QStringLiteral("btAbrir"))->isEnabled());
  }
};

RegistroDeGrupo<TesteInstancias> registro("Instancias");

}  // namespace
}  // namespace tarvex::teste

#include "instancias_test.moc"
