// After a save the window asks the service to re-read config.ini: which port it calls, what a
// stopped, silent or failing service gives, and one save against the real ServiceTarvex.
#include <signal.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>

#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

QString Exibido(const char* texto) {
  return U(texto).replace(QChar(u'\r'), QChar(u'\n'));
}

// A file with a model, so the save asks nothing, and the service port.
void GravarConfig(const PastaTemporaria& pasta, int porta) {
  GravarArquivo(pasta / "config.ini",
                "[Service]\nPorta=" + std::to_string(porta) + "\n[Balanca]\nModelo=2\n");
}

bool Escutando(int porta) {
  QTcpSocket conexao;
  conexao.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(porta));
  return conexao.waitForConnected(200);
}

class TesteNotificacao : public QObject {
  Q_OBJECT

 private slots:
  void RespostaDoServicoDecideAMensagem() {
    struct Caso {
      int status;
      const char* mensagem;
    };
    const Caso casos[] = {{200, kSalvoEAtualizado},
                          {204, kSalvoEAtualizado},
                          {404, kSalvoSemServico},
                          {500, kSalvoSemServico}};
    for (const auto& c : casos) {
      ServicoFalso servico(c.status);
      PastaTemporaria pasta;
      GravarConfig(pasta, servico.Porta());
      Tela tela(pasta.Caminho());
      Dialogos dialogos;
      tela.Salvar();
      QCOMPARE(servico.Pedidos(), QStringList{U("GET /paramupdate HTTP/1.1")});
      QCOMPARE(dialogos.Textos(), QStringList{Exibido(c.mensagem)});
      QCOMPARE(dialogos.Vistos()[0].icone, QMessageBox::Information);
      QVERIFY(std::filesystem::exists(pasta / "config.ini"));
    }
  }

  void ServicoParadoDaASegundaMensagem() {
    PastaTemporaria pasta;
    const int porta = PortaLivre();
    GravarConfig(pasta, porta);
    Tela tela(pasta.Caminho());
    tela.Escrever("edIdBalanca", U("DOCA-2"));
    Dialogos dialogos;
    tela.Salvar();
    QCOMPARE(dialogos.Textos(), QStringList{Exibido(kSalvoSemServico)});
    QVERIFY(LerArquivo(pasta / "config.ini").find("IdBalanca=DOCA-2") != std::string::npos);
    QCOMPARE(tela->PortaServRun(), porta);
  }

  // A service that takes the connection and never answers holds the window a few seconds.
  void ServicoMudoNaoPrendeAJanela() {
    ServicoFalso servico(0);
    PastaTemporaria pasta;
    GravarConfig(pasta, servico.Porta());
    Tela tela(pasta.Caminho());
    Dialogos dialogos;
    QElapsedTimer relogio;
    relogio.start();
    tela.Salvar();
    QVERIFY2(relogio.elapsed() < kTempoLimiteNotificacaoMs + 2000,
             qPrintable(QString::number(relogio.elapsed())));
    QCOMPARE(servico.Pedidos().size(), 1);
    QCOMPARE(dialogos.Textos(), QStringList{Exibido(kSalvoSemServico)});
  }

  // The request goes to the port the service runs on; once it confirmed, to the new one.
  void TrocaDePortaChamaAAntigaDepoisANova() {
    ServicoFalso antiga, nova;
    PastaTemporaria pasta;
    GravarConfig(pasta, antiga.Porta());
    Tela tela(pasta.Caminho());
    tela.Escrever("edPortaServ", QString::number(nova.Porta()));
    Dialogos dialogos;
    tela.Salvar();
    QCOMPARE(antiga.Pedidos().size(), 1);
    QVERIFY(nova.Pedidos().isEmpty());
    QCOMPARE(tela->PortaServRun(), nova.Porta());
    tela.Salvar();
    QCOMPARE(antiga.Pedidos().size(), 1);
    QCOMPARE(nova.Pedidos().size(), 1);
    QCOMPARE(dialogos.Textos(),
             QStringList({Exibido(kSalvoEAtualizado), Exibido(kSalvoEAtualizado)}));
  }

  // A port text that is no number is saved as the default, and the service keeps the old port
  // as far as the window knows.
  void PortaQueNaoENumeroMantemAAntiga() {
    ServicoFalso servico;
    PastaTemporaria pasta;
    GravarConfig(pasta, servico.Porta());
    Tela tela(pasta.Caminho());
    tela.Escrever("edPortaServ", U("porta"));
    Dialogos dialogos;
    tela.Salvar();
    QCOMPARE(servico.Pedidos().size(), 1);
    QCOMPARE(dialogos.Textos(), QStringList{Exibido(kSalvoSemServico)});
    QCOMPARE(tela->PortaServRun(), servico.Porta());
    QVERIFY(LerArquivo(pasta / "config.ini").find("Porta=50994\n") != std::string::npos);
  }

  // One save against the real service in the same folder: it re-reads the file and reports.
  void ServicoRealReleOsParametros() {
    PastaTemporaria pasta;
    const int porta = PortaLivre();
    GravarArquivo(pasta / "config.ini",
                  "[Service]\nPorta=" + std::to_string(porta) + "\nAtivarLog=S\n");
    Processo servico({Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
    QTRY_VERIFY_WITH_TIMEOUT(Escutando(porta), 20000);
    {
      Tela tela(pasta.Caminho());
      tela.Escrever("edIdBalanca", U("DOCA-9"));
      tela.Escrever("edUrlWebHook", U("http://127.0.0.1:9/api"));
      Dialogos dialogos;
      dialogos.Responder(QMessageBox::Yes);  // no model chosen: save anyway
      tela.Salvar();
      QCOMPARE(dialogos.Vistos().size(), 2u);
      QCOMPARE(dialogos.Vistos()[1].texto, Exibido(kSalvoEAtualizado));
    }
    auto logDoServico = [&] {
      std::error_code erro;
      for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
        if (e.path().filename().string().ends_with("_Servico.log")) return LerArquivo(e.path());
      return std::string();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logDoServico().find("PARÂMETROS ATUALIZADOS") != std::string::npos,
                             10000);
    QVERIFY(logDoServico().find("DOCA-9") != std::string::npos);
    servico.Sinalizar(SIGTERM);
    QCOMPARE(servico.AguardarFim(std::chrono::seconds(15)), std::optional<int>(0));
  }

  // A service closed by a token and TLS on one interface is called the way it listens: with the
  // token it runs with, until it confirmed a save, then with the new one.
  void ServicoComTokenETlsReleOsParametros() {
    PastaTemporaria pasta;
    const int porta = PortaLivre();
    GerarCertificado(pasta / "cert.pem", pasta / "chave.pem");
    GravarArquivo(pasta / "config.ini",
                  "[Service]\nPorta=" + std::to_string(porta) +
                      "\nAtivarLog=S\nIntervaloVerificaBalanca=200\nEnderecoEscuta=127.0.0.1\n"
                      "TokenAPI=s3gr3d0\nCertificadoTLS=" +
                      (pasta / "cert.pem").string() +
                      "\nChaveTLS=" + (pasta / "chave.pem").string() + "\n[Balanca]\nModelo=2\n");
    Processo servico({Programa("ServiceTarvex"), "--dir", pasta.Caminho().string()});
    QTRY_VERIFY_WITH_TIMEOUT(Escutando(porta), 20000);
    auto logDoServico = [&] {
      std::error_code erro;
      for (const auto& e : std::filesystem::directory_iterator(pasta / "Logs", erro))
        if (e.path().filename().string().ends_with("_Servico.log")) return LerArquivo(e.path());
      return std::string();
    };
    {
      Tela tela(pasta.Caminho());
      QCOMPARE(tela.TextoDe("edTokenAPI"), U("s3gr3d0"));
      QCOMPARE(tela.TextoDe("edEnderecoEscuta"), U("127.0.0.1"));
      tela.Escrever("edIdBalanca", U("DOCA-7"));
      tela.Escrever("edTokenAPI", U("outro"));
      Dialogos dialogos;
      tela.Salvar();
      QCOMPARE(dialogos.Textos(), QStringList{Exibido(kSalvoEAtualizado)});
      QVERIFY(LerArquivo(pasta / "config.ini").find("TokenAPI=outro\n") != std::string::npos);
      QTRY_VERIFY_WITH_TIMEOUT(logDoServico().find("DOCA-7") != std::string::npos, 10000);
      // Once the watchdog moved the listener, only the new token opens it.
      QTest::qWait(1500);
      tela.Salvar();
      QCOMPARE(dialogos.Textos(),
               QStringList({Exibido(kSalvoEAtualizado), Exibido(kSalvoEAtualizado)}));
    }
    QVERIFY(logDoServico().find("acesso recusado") == std::string::npos);
    servico.Sinalizar(SIGTERM);
    QCOMPARE(servico.AguardarFim(std::chrono::seconds(15)), std::optional<int>(0));
  }
};

RegistroDeGrupo<TesteNotificacao> registro("Notificacao");

}  // namespace
}  // namespace tarvex::teste

#include "notificacao_test.moc"
