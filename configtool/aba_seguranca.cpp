/*
 * Builds the security tab and the helpers the tool uses to call the running service.
 * AcessoAoServico::De takes the listen address, the token and, when TLS is on, the certificate
 * path from a TConfigService. PedidoAoServico turns that into a request: https when a certificate
 * is set, localhost for an every-interface address, and a Bearer header when a token is set.
 * ConfiarNoCertificadoDoServico is then applied to the reply so a self-issued certificate can be
 * accepted. The tab copies the TConfigService fields into line edits with Mostrar and takes them
 * back, trimmed, with Preencher; the two file fields get a "..." button that opens a file chooser.
 */
#include "configtool/aba_seguranca.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QToolButton>
#include <QUrl>

#include "configtool/apoio_qt.h"

namespace tarvex {
namespace {

std::string Aparado(const QLineEdit* campo) {
  return campo->text().trimmed().toStdString();
}

// Every interface: the service is on this machine, so it is called there.
bool TodasAsInterfaces(const std::string& endereco) {
  // For these three values PedidoAoServico calls "localhost" instead of the configured address.
  return endereco.empty() || endereco == "0.0.0.0" || endereco == "::";
}

// Takes the first certificate in the file. A path that yields none gives a null certificate, which
// ConfiarNoCertificadoDoServico never matches, so the TLS errors stand.
QSslCertificate CertificadoDoArquivo(const std::string& caminho) {
  const auto certificados = QSslCertificate::fromPath(Q(caminho), QSsl::Pem);
  return certificados.isEmpty() ? QSslCertificate() : certificados.first();
}

}  // namespace

// The certificate path is passed on only when TlsLigado holds for `servico`. Otherwise Certificado
// stays empty, and requests use plain http even if a certificate path is configured.
AcessoAoServico AcessoAoServico::De(const TConfigService& servico) {
  const bool tls = TlsLigado(servico);
  return {servico.EnderecoEscuta, servico.TokenAPI, tls ? servico.CertificadoTLS : std::string()};
}

QNetworkRequest PedidoAoServico(const AcessoAoServico& acesso, int porta, const QString& caminho) {
  QUrl url;
  // The emptiness of Certificado is the only thing that chooses between http and https.
  url.setScheme(acesso.Certificado.empty() ? QStringLiteral("http") : QStringLiteral("https"));
  url.setHost(TodasAsInterfaces(acesso.Endereco) ? QStringLiteral("localhost")
                                                 : Q(acesso.Endereco));
  url.setPort(porta);
  url.setPath(caminho);
  QNetworkRequest pedido(url);
  // With token "abc" the header is "Authorization: Bearer abc". With an empty token no header is
  // sent.
  if (!acesso.Token.empty())
    pedido.setRawHeader("Authorization",
                        QByteArray("Bearer ") + QByteArray::fromStdString(acesso.Token));
  return pedido;
}

QNetworkRequest PedidoParamUpdate(const AcessoAoServico& acesso, int porta) {
  return PedidoAoServico(acesso, porta, QStringLiteral("/paramupdate"));
}

void ConfiarNoCertificadoDoServico(QNetworkReply* resposta, const AcessoAoServico& acesso) {
  // Over plain http there are no TLS errors to handle, so no handler is connected.
  if (acesso.Certificado.empty()) return;
  // The file is read once here and the lambda keeps its own copy, so it is not reread on each
  // sslErrors signal.
  const QSslCertificate esperado = CertificadoDoArquivo(acesso.Certificado);
  // The reply is also the context object, so the connection ends when the reply is deleted.
  QObject::connect(resposta, &QNetworkReply::sslErrors, resposta,
                   [resposta, esperado](const QList<QSslError>& erros) {
                     const auto cadeia = resposta->sslConfiguration().peerCertificateChain();
                     // The errors are ignored only when the configured certificate loaded, the
                     // peer sent a chain, and its first certificate equals that one. In every
                     // other case the errors stand and the reply fails.
                     if (!esperado.isNull() && !cadeia.isEmpty() && cadeia.first() == esperado)
                       resposta->ignoreSslErrors(erros);
                   });
}

TAbaSeguranca::TAbaSeguranca(const QString& pastaInicial, QWidget* pai)
    : QWidget(pai), FPastaInicial(pastaInicial) {
  setObjectName(QStringLiteral("tsSeguranca"));
  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(8, 8, 8, 8);
  grade->setVerticalSpacing(6);
  // Each call appends a row at rowCount(): the label goes in column 0 and the field (or the cell
  // that wraps it) in column 1. The buddy is always the edit itself, so the label's shortcut
  // focuses the edit even inside a wrapping cell.
  auto linha = [&](QWidget* campo, const char* rotulo, QWidget* celula = nullptr) {
    const int l = grade->rowCount();
    auto* texto = new QLabel(QString::fromUtf8(rotulo), this);
    texto->setBuddy(campo);
    grade->addWidget(texto, l, 0);
    grade->addWidget(celula ? celula : campo, l, 1);
  };
  linha(edEnderecoEscuta = Criar<QLineEdit>(this, "edEnderecoEscuta"), "Endereço de escuta");
  edEnderecoEscuta->setPlaceholderText(
      QString::fromUtf8("todas as interfaces (127.0.0.1: só esta máquina)"));
  linha(edTokenAPI = Criar<QLineEdit>(this, "edTokenAPI"), "Token da API");
  edTokenAPI->setEchoMode(QLineEdit::Password);
  edTokenAPI->setPlaceholderText(QString::fromUtf8("vazio: API aberta"));
  // Only the echo mode changes. Preencher reads the text the same way whether or not it is shown.
  cbMostrarToken = new QCheckBox(QString::fromUtf8("Mostrar token"), this);
  cbMostrarToken->setObjectName(QStringLiteral("cbMostrarToken"));
  grade->addWidget(cbMostrarToken, grade->rowCount(), 1);
  connect(cbMostrarToken, &QCheckBox::toggled, this, [this](bool mostrar) {
    edTokenAPI->setEchoMode(mostrar ? QLineEdit::Normal : QLineEdit::Password);
  });
  // Created before linha is called because ComEscolhaDeArquivo needs the edit in order to put it
  // into its cell.
  edCertificadoTLS = Criar<QLineEdit>(this, "edCertificadoTLS");
  linha(edCertificadoTLS, "Certificado TLS (PEM)",
        ComEscolhaDeArquivo(edCertificadoTLS, "btCertificadoTLS",
                            "Certificados PEM (*.pem *.crt *.cer);;Todos os arquivos (*)"));
  edChaveTLS = Criar<QLineEdit>(this, "edChaveTLS");
  linha(edChaveTLS, "Chave TLS (PEM)",
        ComEscolhaDeArquivo(edChaveTLS, "btChaveTLS",
                            "Chaves PEM (*.pem *.key);;Todos os arquivos (*)"));
  linha(edOrigensPermitidas = Criar<QLineEdit>(this, "edOrigensPermitidas"), "Origens permitidas");
  edOrigensPermitidas->setPlaceholderText(
      QString::fromUtf8("vazio: qualquer página (ex.: https://caixa.loja, http://10.0.0.5:8080)"));
  auto* nota = new QLabel(QString::fromUtf8("Com certificado e chave, a porta atende só HTTPS.\n"
                                            "As mudanças valem na próxima verificação do serviço."),
                          this);
  // The note spans both columns. The stretch on the empty row after it keeps the rows at the top,
  // and column 1 takes any extra width.
  grade->addWidget(nota, grade->rowCount(), 0, 1, 2);
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(1, 1);
}

// Moves `campo` into a horizontal cell with a "..." button. The click calls EscolherArquivo for
// that edit with that filter. The returned cell is what linha places in column 1.
QWidget* TAbaSeguranca::ComEscolhaDeArquivo(QLineEdit* campo, const char* nomeBotao,
                                            const char* filtro) {
  auto* celula = new QWidget(this);
  auto* linha = new QHBoxLayout(celula);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(2);
  linha->addWidget(campo, 1);
  auto* botao = new QToolButton(celula);
  botao->setObjectName(QString::fromLatin1(nomeBotao));
  botao->setText(QStringLiteral("..."));
  botao->setToolTip(QString::fromUtf8("Escolher o arquivo"));
  linha->addWidget(botao);
  connect(botao, &QToolButton::clicked, this,
          [this, campo, filtro] { EscolherArquivo(campo, filtro); });
  return celula;
}

// With an empty field the dialog opens in FPastaInicial. Otherwise it opens in the folder of the
// current value, with that file preselected. Only an existing file can be picked. Cancel, or no
// selection, leaves the field as it was.
void TAbaSeguranca::EscolherArquivo(QLineEdit* campo, const char* filtro) {
  const QString atual = campo->text().trimmed();
  QFileDialog dialogo(this, QString::fromUtf8("Escolher arquivo PEM"),
                      atual.isEmpty() ? FPastaInicial : QFileInfo(atual).absolutePath(),
                      QString::fromUtf8(filtro));
  dialogo.setObjectName(QStringLiteral("dlgArquivoTLS"));
  dialogo.setFileMode(QFileDialog::ExistingFile);
  if (!atual.isEmpty()) dialogo.selectFile(atual);
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
  // A whole path: the service, started elsewhere, must find the same file.
  campo->setText(
      QDir::toNativeSeparators(QFileInfo(dialogo.selectedFiles().first()).absoluteFilePath()));
}

// Copies the values without trimming. A later Preencher only strips the surrounding spaces.
void TAbaSeguranca::Mostrar(const TConfigService& servico) {
  edEnderecoEscuta->setText(Q(servico.EnderecoEscuta));
  edTokenAPI->setText(Q(servico.TokenAPI));
  edCertificadoTLS->setText(Q(servico.CertificadoTLS));
  edChaveTLS->setText(Q(servico.ChaveTLS));
  edOrigensPermitidas->setText(Q(servico.OrigensPermitidas));
}

// Every field is trimmed, so an all-space token becomes empty and Token da API then reads as
// "vazio: API aberta".
void TAbaSeguranca::Preencher(TConfigService& servico) const {
  servico.EnderecoEscuta = Aparado(edEnderecoEscuta);
  servico.TokenAPI = Aparado(edTokenAPI);
  servico.CertificadoTLS = Aparado(edCertificadoTLS);
  servico.ChaveTLS = Aparado(edChaveTLS);
  servico.OrigensPermitidas = Aparado(edOrigensPermitidas);
}

}  // namespace tarvex
