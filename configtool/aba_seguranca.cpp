#include "configtool/aba_seguranca.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace tarvex {
namespace {

QString Q(const std::string& texto) {
  return QString::fromStdString(texto);
}

std::string Aparado(const QLineEdit* campo) {
  return campo->text().trimmed().toStdString();
}

QLineEdit* Campo(QWidget* pai, const char* nome) {
  auto* campo = new QLineEdit(pai);
  campo->setObjectName(QString::fromLatin1(nome));
  return campo;
}

// Every interface: the service is on this machine, so it is called there.
bool TodasAsInterfaces(const std::string& endereco) {
  return endereco.empty() || endereco == "0.0.0.0" || endereco == "::";
}

QSslCertificate CertificadoDoArquivo(const std::string& caminho) {
  const auto certificados = QSslCertificate::fromPath(Q(caminho), QSsl::Pem);
  return certificados.isEmpty() ? QSslCertificate() : certificados.first();
}

}  // namespace

AcessoAoServico AcessoAoServico::De(const TConfigService& servico) {
  const bool tls = !servico.CertificadoTLS.empty() && !servico.ChaveTLS.empty();
  return {servico.EnderecoEscuta, servico.TokenAPI, tls ? servico.CertificadoTLS : std::string()};
}

QNetworkRequest PedidoParamUpdate(const AcessoAoServico& acesso, int porta) {
  QUrl url;
  url.setScheme(acesso.Certificado.empty() ? QStringLiteral("http") : QStringLiteral("https"));
  url.setHost(TodasAsInterfaces(acesso.Endereco) ? QStringLiteral("localhost")
                                                 : Q(acesso.Endereco));
  url.setPort(porta);
  url.setPath(QStringLiteral("/paramupdate"));
  QNetworkRequest pedido(url);
  if (!acesso.Token.empty())
    pedido.setRawHeader("Authorization",
                        QByteArray("Bearer ") + QByteArray::fromStdString(acesso.Token));
  return pedido;
}

void ConfiarNoCertificadoDoServico(QNetworkReply* resposta, const AcessoAoServico& acesso) {
  if (acesso.Certificado.empty()) return;
  const QSslCertificate esperado = CertificadoDoArquivo(acesso.Certificado);
  QObject::connect(resposta, &QNetworkReply::sslErrors, resposta,
                   [resposta, esperado](const QList<QSslError>& erros) {
                     const auto cadeia = resposta->sslConfiguration().peerCertificateChain();
                     if (!esperado.isNull() && !cadeia.isEmpty() && cadeia.first() == esperado)
                       resposta->ignoreSslErrors(erros);
                   });
}

TAbaSeguranca::TAbaSeguranca(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("tsSeguranca"));
  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(8, 8, 8, 8);
  grade->setVerticalSpacing(6);
  auto linha = [&](QWidget* campo, const char* rotulo) {
    const int l = grade->rowCount();
    auto* texto = new QLabel(QString::fromUtf8(rotulo), this);
    texto->setBuddy(campo);
    grade->addWidget(texto, l, 0);
    grade->addWidget(campo, l, 1);
  };
  linha(edEnderecoEscuta = Campo(this, "edEnderecoEscuta"), "Endereço de escuta");
  edEnderecoEscuta->setPlaceholderText(
      QString::fromUtf8("todas as interfaces (127.0.0.1: só esta máquina)"));
  linha(edTokenAPI = Campo(this, "edTokenAPI"), "Token da API");
  edTokenAPI->setEchoMode(QLineEdit::Password);
  edTokenAPI->setPlaceholderText(QString::fromUtf8("vazio: API aberta"));
  cbMostrarToken = new QCheckBox(QString::fromUtf8("Mostrar token"), this);
  cbMostrarToken->setObjectName(QStringLiteral("cbMostrarToken"));
  grade->addWidget(cbMostrarToken, grade->rowCount(), 1);
  connect(cbMostrarToken, &QCheckBox::toggled, this, [this](bool mostrar) {
    edTokenAPI->setEchoMode(mostrar ? QLineEdit::Normal : QLineEdit::Password);
  });
  linha(edCertificadoTLS = Campo(this, "edCertificadoTLS"), "Certificado TLS (PEM)");
  linha(edChaveTLS = Campo(this, "edChaveTLS"), "Chave TLS (PEM)");
  linha(edOrigensPermitidas = Campo(this, "edOrigensPermitidas"), "Origens permitidas");
  edOrigensPermitidas->setPlaceholderText(
      QString::fromUtf8("vazio: qualquer página (ex.: https://caixa.loja, http://10.0.0.5:8080)"));
  auto* nota = new QLabel(QString::fromUtf8("Com certificado e chave, a porta atende só HTTPS.\n"
                                            "As mudanças valem na próxima verificação do serviço."),
                          this);
  grade->addWidget(nota, grade->rowCount(), 0, 1, 2);
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(1, 1);
}

void TAbaSeguranca::Mostrar(const TConfigService& servico) {
  edEnderecoEscuta->setText(Q(servico.EnderecoEscuta));
  edTokenAPI->setText(Q(servico.TokenAPI));
  edCertificadoTLS->setText(Q(servico.CertificadoTLS));
  edChaveTLS->setText(Q(servico.ChaveTLS));
  edOrigensPermitidas->setText(Q(servico.OrigensPermitidas));
}

void TAbaSeguranca::Preencher(TConfigService& servico) const {
  servico.EnderecoEscuta = Aparado(edEnderecoEscuta);
  servico.TokenAPI = Aparado(edTokenAPI);
  servico.CertificadoTLS = Aparado(edCertificadoTLS);
  servico.ChaveTLS = Aparado(edChaveTLS);
  servico.OrigensPermitidas = Aparado(edOrigensPermitidas);
}

}  // namespace tarvex
