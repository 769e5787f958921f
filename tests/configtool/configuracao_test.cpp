// Loading config.ini into the window and saving it back: the tool's own rules, the regional
// number format, list values outside their items, and what the file holds after a save.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

// What a save writes for the keys nobody typed into: no service runs, so the second message.
void SalvarSemServico(Tela& tela, Dialogos& dialogos) {
  // The queued Yes answers the first box the save opens. Any later box gets Dialogos' default
  // answer.
  dialogos.Responder(QMessageBox::Yes);
  tela.Salvar();
}

class TesteConfiguracao : public QObject {
  Q_OBJECT

 private slots:
  void SemArquivoSalvarAvisaQueNaoHaModelo() {
    PastaTemporaria pasta;
    Tela tela(pasta.Caminho());
    Dialogos dialogos;
    tela.Salvar();
    // With no file there is no model, so the save shows one warning and writes nothing.
    QCOMPARE(dialogos.Vistos().size(), 1u);
    QCOMPARE(dialogos.Vistos()[0].icone, QMessageBox::Warning);
    QVERIFY(dialogos.Vistos()[0].texto.startsWith(U("Erro: Balança não configurada!")));
    QVERIFY(!std::filesystem::exists(pasta / "config.ini"));
  }

  // The tool reads "Ativar Log balança" as set only by exactly "S"; the other flags follow the
  // service's rule.
  void CaixasDeMarcarPelasSuasRegras() {
    struct Caso {
      const char* valor;
      bool ativarLogTxt, monitorarBalanca;
    };
    // E.g. "s" leaves Ativar Log unchecked but Monitorar checked, while "Sim" leaves both
    // unchecked.
    const Caso casos[] = {{"true", false, true}, {"S", true, true},   {"s", false, true},
                          {"TRUE", false, true}, {"N", false, false}, {"Sim", false, false}};
    for (const auto& c : casos) {
      PastaTemporaria pasta;
      GravarArquivo(pasta / "config.ini", std::string("[Balanca]\nAtivarLogTxt=") + c.valor +
                                              "\nMonitorarBalanca=" + c.valor + "\n");
      Tela tela(pasta.Caminho());
      QVERIFY2(tela.Achar<QCheckBox>("ckbAtivarLog")->isChecked() == c.ativarLogTxt, c.valor);
      QVERIFY2(tela.Achar<QCheckBox>("chbMonitorar")->isChecked() == c.monitorarBalanca, c.valor);
    }
  }

  void ValoresDoArquivoNosControles() {
    PastaTemporaria pasta;
    GravarArquivo(pasta / "config.ini",
                  "[Service]\nPorta=50995\nAtivarLog=N\nMonitorarBalancaManual=s\n"
                  "IntervaloLeituraPesoMonitoraManual=0\nIntervaloPosEnvioPesoAPI=-3\n"
                  "IntervaloVerificaBalanca=abc\nPeriodoArmazenamentoLog=30\n"
                  "[Balanca]\nModelo=2\nPorta=  TCP:10.0.0.5:9100  \nBaudRate=4800\n"
                  "DataBits=7\nParity=2\nStopBits=3\nHandShake=1\nTimeOutLePeso=0\n"
                  "IdBalanca=DOCA-1\nMargemToleranciaPesoKG=0.25\nPesoMinimoEnvioKG=-1\n"
                  "CaracterTerminator=|\nCompararPesoAnterior=true\n"
                  "[Webhook]\nURL=http://erp/api\nToken=  abc \n");
    Tela tela(pasta.Caminho());
    // The expected texts show how loading treats bad values. An interval of 0, -3 or "abc" shows
    // 300, 1500 and 5000. A minimum weight of -1 shows 0.005, and a time-out of 0 shows 3000.
    // Surrounding spaces are trimmed from the port and the token. Parity=2 shows "even", and the
    // margin is shown with four decimals.
    const std::vector<std::pair<const char*, const char*>> textos = {
        {"edPortaServ", "50995"},
        {"edIntervaloMonitorPesoManual", "300"},
        {"edIntervaloPosEnvPesoApi", "1500"},
        {"edIntervaloVerificaBal", "5000"},
        {"edPerArmzLog", "30"},
        {"cmbBalanca", "balToledo"},
        {"cmbPortaSerial", "TCP:10.0.0.5:9100"},
        {"cmbBaudRate", "4800"},
        {"cmbDataBits", "7"},
        {"cmbParity", "even"},
        {"cmbStopBits", ""},
        {"cmbHandShaking", "XON/XOFF"},
        {"edtTimeOut", "3000"},
        {"edIdBalanca", "DOCA-1"},
        {"edMargemTolerancia", "0.2500"},
        {"edPesoMinimoApi", "0.005"},
        {"edCaracterTerminator", "|"},
        {"edUrlWebHook", "http://erp/api"},
        {"edTokenWebHook", "abc"},
    };
    for (const auto& [nome, texto] : textos) QCOMPARE(tela.TextoDe(nome), U(texto));
    // StopBits=3 selects index 3, whose text is empty.
    QCOMPARE(tela.Achar<QComboBox>("cmbStopBits")->currentIndex(), 3);
    QVERIFY(!tela.Achar<QCheckBox>("cbAtivarLogServ")->isChecked());
    QVERIFY(tela.Achar<QCheckBox>("cbMonBalManuServ")->isChecked());
    QVERIFY(tela.Achar<QCheckBox>("cbCompararPesoAnt")->isChecked());
    QCOMPARE(tela->PortaServRun(), 50995);
  }

  void VirgulaDecimalNaRegiaoDaMaquina() {
    // Declared first, so the earlier separators come back only after every other local here is
    // gone.
    RegionalTemporaria virgula(',');
    PastaTemporaria pasta;
    {
      Tela tela(pasta.Caminho());
      QCOMPARE(tela.TextoDe("edMargemTolerancia"), U("0,0029"));
      QCOMPARE(tela.TextoDe("edPesoMinimoApi"), U("0,005"));
      tela.Escrever("edMargemTolerancia", U("0,0125"));
      tela.Escrever("edPesoMinimoApi", U("1500,5"));
      Dialogos dialogos;
      SalvarSemServico(tela, dialogos);
    }
    std::string arquivo = LerArquivo(pasta / "config.ini");
    QVERIFY(arquivo.find("MargemToleranciaPesoKG=0,0125\n") != std::string::npos);
    QVERIFY(arquivo.find("PesoMinimoEnvioKG=1500,5\n") != std::string::npos);
    // A heavy minimum weight is shown as it can be typed and read back, without grouping.
    Tela tela(pasta.Caminho());
    // The value saved as 1500,5 comes back with three decimals and no thousands separator.
    QCOMPARE(tela.TextoDe("edPesoMinimoApi"), U("1500,500"));
  }

  // A save writes every key of every section, in their order, with the tool's forms:
  // integers as typed (no positivity test), a text that is not a number as the default.
  void SalvarEscreveTodasAsChaves() {
    PastaTemporaria pasta;
    {
      Tela tela(pasta.Caminho());
      // The expected file ties the inputs to what is written. Model index 29 gives Modelo=29 and
      // baud index 8 gives 19200. "abc" and an empty log period become 50994 and 15, and "x"
      // becomes 0.0029. A leading space keeps the port quoted, and an empty MQTT port becomes
      // 1883.
      tela.Achar<QComboBox>("cmbBalanca")->setCurrentIndex(29);
      tela.Escrever("edPortaServ", U("abc"));
      tela.Escrever("edIntervaloVerificaBal", U("0"));
      tela.Escrever("edIntervaloPosEnvPesoApi", U("-5"));
      tela.Escrever("edPerArmzLog", U(""));
      tela.Escrever("cmbPortaSerial", U(" /dev/ttyUSB0"));
      tela.Achar<QComboBox>("cmbBaudRate")->setCurrentIndex(8);
      tela.Achar<QComboBox>("cmbHandShaking")->setCurrentIndex(2);
      tela.Escrever("edIdBalanca", U("Balança 1"));
      tela.Escrever("edMargemTolerancia", U("x"));
      tela.Escrever("edCaracterTerminator", U("#13"));
      tela.Marcar("ckbAtivarLog", true);
      tela.Marcar("ckbLeituraRapida", true);
      tela.Marcar("cbAtivarLogServ", false);
      tela.Escrever("edUrlWebHook", U("https://erp/api"));
      tela.Escrever("edTokenWebHook", U("segredo"));
      tela.Escrever("edEnderecoEscuta", U("127.0.0.1"));
      tela.Escrever("edTokenAPI", U("  t0k "));
      tela.Escrever("edOrigensPermitidas", U(" https://caixa.loja http://10.0.0.5:8080 "));
      tela.Escrever("edServidorMqtt", U(" broker.loja "));
      tela.Escrever("edPortaMqtt", U(""));
      tela.Escrever("edSenhaMqtt", U("s3nha"));
      tela.Marcar("cbComandosMqtt", true);
      Dialogos dialogos;
      tela.Salvar();
      // Exactly one message follows: the constant's text with each '\r' shown as '\n'.
      QCOMPARE(dialogos.Textos(), QStringList{U(kSalvoSemServico).replace('\r', '\n')});
    }
    QCOMPARE(LerArquivo(pasta / "config.ini"),
             std::string("[Service]\nPorta=50994\nAtivarLog=N\nMonitorarBalancaManual=N\n"
                         "IntervaloLeituraPesoMonitoraManual=300\nIntervaloPosEnvioPesoAPI=-5\n"
                         "IntervaloVerificaBalanca=0\nPeriodoArmazenamentoLog=15\n"
                         "EnderecoEscuta=127.0.0.1\nTokenAPI=t0k\nCertificadoTLS=\nChaveTLS=\n"
                         "OrigensPermitidas=https://caixa.loja http://10.0.0.5:8080\n\n"
                         "[Balanca]\nModelo=29\nPorta=\" /dev/ttyUSB0\"\nBaudRate=19200\n"
                         "DataBits=8\nParity=0\nStopBits=0\nHandShake=2\nAtivarLogTxt=S\n"
                         "MonitorarBalanca=N\nIdBalanca=Balança 1\nIntervaloMonitorarMs=200\n"
                         "QtdTentativasLeituraErro=3\nIntervaloTentativasLeitura=1000\n"
                         "MargemToleranciaPesoKG=0.0029\nPesoMinimoEnvioKG=0.005\n"
                         "CompararPesoAnterior=N\nTimeOutLePeso=3000\n"
                         "QtdConsistirPesoZeroMonitor=2\nCaracterTerminator=#13\n"
                         "LeituraRapida=S\n\n"
                         "[Webhook]\nIdIntegracao=\nURL=https://erp/api\nToken=segredo\n"
                         "EndpointEnvioPeso=\nEndpointEnvioStatus=\n\n"
                         "[MQTT]\nServidor=broker.loja\nPorta=1883\nUsuario=\nSenha=s3nha\n"
                         "CertificadoCA=\nTopico=\nComandos=S\n"));
  }

  // Keys and lines the tool does not know stay where they were.
  void SalvarMantemOQueNaoEDaFerramenta() {
    PastaTemporaria pasta;
    GravarArquivo(pasta / "config.ini",
                  "; balança da doca\n[Balanca]\nModelo=2\nExtra=1\n[Outra]\nChave=valor\n");
    {
      Tela tela(pasta.Caminho());
      Dialogos dialogos;
      tela.Salvar();
    }
    std::string arquivo = LerArquivo(pasta / "config.ini");
    // The comment line and the unknown key Extra stay in place and in order, and the unknown
    // section stays as well.
    QVERIFY(arquivo.rfind("; balança da doca\n[Balanca]\nModelo=2\nExtra=1\n", 0) == 0);
    QVERIFY(arquivo.find("[Outra]\nChave=valor\n") != std::string::npos);
  }

  // A number outside a list's items shows nothing selected and is kept by a save, unless the
  // operator picks an item.
  void ListaComValorForaDosItens() {
    PastaTemporaria pasta;
    GravarArquivo(pasta / "config.ini",
                  "[Balanca]\nModelo=99\nBaudRate=115200\nDataBits=9\nParity=7\nStopBits=-1\n"
                  "HandShake=4\n");
    {
      Tela tela(pasta.Caminho());
      for (const char* nome : {"cmbBalanca", "cmbBaudRate", "cmbDataBits", "cmbParity",
                               "cmbStopBits", "cmbHandShaking"})
        QVERIFY2(tela.Achar<QComboBox>(nome)->currentIndex() == -1, nome);
      // Picking parity item 1 writes Parity=1, while the other out-of-list numbers are written
      // back unchanged.
      tela.Achar<QComboBox>("cmbParity")->setCurrentIndex(1);
      Dialogos dialogos;
      SalvarSemServico(tela, dialogos);
      // No model among the items is no model chosen.
      QVERIFY(dialogos.Textos().value(0).startsWith(U("Erro: Balança não configurada!")));
    }
    std::string arquivo = LerArquivo(pasta / "config.ini");
    for (const char* linha : {"Modelo=99\n", "BaudRate=115200\n", "DataBits=9\n", "Parity=1\n",
                              "StopBits=-1\n", "HandShake=4\n"})
      QVERIFY2(arquivo.find(linha) != std::string::npos, linha);
  }

  void TerminadorVazioGravadoVazioEMostradoComoPadrao() {
    PastaTemporaria pasta;
    GravarArquivo(pasta / "config.ini", "[Balanca]\nModelo=2\nCaracterTerminator=#13\n");
    {
      Tela tela(pasta.Caminho());
      tela.Escrever("edCaracterTerminator", U(""));
      Dialogos dialogos;
      tela.Salvar();
    }
    // The empty terminator is written as empty, but on reload the window shows "#3".
    QVERIFY(LerArquivo(pasta / "config.ini").find("CaracterTerminator=\n") != std::string::npos);
    Tela tela(pasta.Caminho());
    QCOMPARE(tela.TextoDe("edCaracterTerminator"), U("#3"));
  }

  // A file that cannot be written is reported, and the service is not told to re-read it.
  void ArquivoQueNaoSeGravaEDito() {
    PastaTemporaria pasta;
    // A directory named config.ini makes writing the file fail.
    std::filesystem::create_directory(pasta / "config.ini");
    Tela tela(pasta.Caminho());
    tela.Achar<QComboBox>("cmbBalanca")->setCurrentIndex(2);
    Dialogos dialogos;
    tela.Salvar();
    // Only the error: no success message follows it.
    QCOMPARE(dialogos.Vistos().size(), 1u);
    QCOMPARE(dialogos.Vistos()[0].icone, QMessageBox::Critical);
    QVERIFY(dialogos.Vistos()[0].texto.contains(U("config.ini")));
  }
};

// This runs before main and adds the group to GruposDeTeste.
RegistroDeGrupo<TesteConfiguracao> registro("Configuracao");

}  // namespace
}  // namespace tarvex::teste

#include "configuracao_test.moc"
