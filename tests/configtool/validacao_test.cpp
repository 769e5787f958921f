// The check before a save: its findings, word for word, and what Yes and No do.
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "configtool/validacao.h"
#include "tests/comum/apoio.h"
#include "tests/configtool/apoio_tela.h"

namespace tarvex::teste {
namespace {

// Each finding ends in CRLF, and the two errors also add a blank line, so findings can be joined
// in sequence with no separator of their own.
const std::string kSemModelo =
    "Erro: Balança não configurada!\r\nVerifique e forneça todos os parâmetros necessários para "
    "o funcionamento da balança.\r\n\r\n";
const std::string kSemWebhook =
    "Erro: Serviço configurado para Monitoramento Manual da Balança, mas os parâmetros da API "
    "(WebHook) não foram informados.\r\nPara que esse recurso funcione, configure os seguintes "
    "itens na guia \"API (WebHook):\r\n- URL Base\r\n- Endpoint para Envio do Peso\r\n\r\n";
// This warning ends in a single CRLF, which is the part dropped when the findings are turned into
// the save question (see the comparison below).
const std::string kDoisMonitores =
    "Aviso: O serviço foi configurado para Monitorar o Peso da Balança Manualmente e também pelo "
    "Recurso Nativo da balança.\r\nNesse caso, o Monitoramento Manual terá prioridade.\r\n";

class TesteValidacao : public QObject {
  Q_OBJECT

 private slots:
  // Findings are joined in a fixed order: model, then webhook, then two monitors. Both "manual sem
  // URL" and "manual sem endpoint" show that a URL or endpoint of only spaces or a tab counts as
  // missing.
  void AchadosNaOrdemEComOsTextos() {
    struct Caso {
      const char* legenda;
      EntradaValidacao entrada;
      std::string esperado;
    };
    const Caso casos[] = {
        {"tudo certo", {true, true, "http://erp", "/peso", false}, ""},
        {"sem modelo", {false, false, "", "", true}, kSemModelo},
        {"manual sem URL", {true, true, "  ", "/peso", false}, kSemWebhook},
        {"manual sem endpoint", {true, true, "http://erp", "\t", false}, kSemWebhook},
        {"dois monitores", {true, true, "http://erp", "/peso", true}, kDoisMonitores},
        {"os três", {false, true, "", "", true}, kSemModelo + kSemWebhook + kDoisMonitores},
        {"nativo sozinho", {true, false, "", "", true}, ""},
    };
    for (const auto& c : casos) QVERIFY2(AchadosValidacao(c.entrada) == c.esperado, c.legenda);
    // The question is the findings with their last two characters cut off, followed by
    // "\r\n\r\nDeseja gravar mesmo assim?". Here the cut removes the final CRLF of kDoisMonitores.
    QCOMPARE(PerguntaValidacao(kSemModelo + kDoisMonitores),
             kSemModelo + kDoisMonitores.substr(0, kDoisMonitores.size() - 2) +
                 "\r\n\r\nDeseja gravar mesmo assim?");
  }

  // No writes nothing and asks nothing of the service; Yes saves.
  void NaoNaoGravaNemNotifica() {
    PastaTemporaria pasta;
    ServicoFalso servico;
    // Manual and native monitoring are both on, a model is set, and there is no webhook, so
    // exactly the webhook and two-monitor findings apply. Porta points the save notification at
    // the fake service.
    GravarArquivo(pasta / "config.ini",
                  "[Service]\nPorta=" + std::to_string(servico.Porta()) +
                      "\nMonitorarBalancaManual=S\n[Balanca]\nModelo=2\nMonitorarBalanca=S\n");
    const std::string antes = LerArquivo(pasta / "config.ini");
    Tela tela(pasta.Caminho());
    tela.Escrever("edIdBalanca", U("nova"));
    Dialogos dialogos;
    dialogos.Responder(QMessageBox::No);
    tela.Salvar();
    QCOMPARE(dialogos.Vistos().size(), 1u);
    const auto& aviso = dialogos.Vistos()[0];
    QCOMPARE(aviso.icone, QMessageBox::Warning);
    QCOMPARE(aviso.botoes, QMessageBox::Yes | QMessageBox::No);
    QString esperado = U((kSemWebhook + kDoisMonitores.substr(0, kDoisMonitores.size() - 2) +
                          "\r\n\r\nDeseja gravar mesmo assim?")
                             .c_str());
    // The dialog shows the text with LF line breaks, so the expected CRLFs are converted before
    // comparing.
    QCOMPARE(aviso.texto, esperado.replace(U("\r\n"), U("\n")));
    // This gives a late write or request time to land, so that "nothing changed" is a real result.
    QTest::qWait(50);
    QCOMPARE(LerArquivo(pasta / "config.ini"), antes);
    QVERIFY(servico.Pedidos().isEmpty());

    dialogos.Responder(QMessageBox::Yes);
    tela.Salvar();
    QVERIFY(LerArquivo(pasta / "config.ini").find("IdBalanca=nova") != std::string::npos);
    // Yes writes the file and sends exactly one GET /paramupdate to the port read from config.ini.
    QCOMPARE(servico.Pedidos(), QStringList{U("GET /paramupdate HTTP/1.1")});
  }
};

RegistroDeGrupo<TesteValidacao> registro("Validacao");

}  // namespace
}  // namespace tarvex::teste

#include "validacao_test.moc"
