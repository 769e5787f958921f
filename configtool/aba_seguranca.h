#pragma once

#include <QNetworkRequest>
#include <QWidget>
#include <string>

#include "base/configuracao.h"

class QCheckBox;
class QLineEdit;
class QNetworkReply;

namespace tarvex {

// How the tool reaches the running service: the interface, scheme and token it listens with.
struct AcessoAoServico {
  std::string Endereco;
  std::string Token;
  // The certificate the service presents over HTTPS; empty: plain HTTP.
  std::string Certificado;

  static AcessoAoServico De(const TConfigService& servico);
};

// A GET of `caminho` on `porta`, as the service described by `acesso` takes it.
QNetworkRequest PedidoAoServico(const AcessoAoServico& acesso, int porta, const QString& caminho);
// The "/paramupdate" request on `porta`.
QNetworkRequest PedidoParamUpdate(const AcessoAoServico& acesso, int porta);
// Over HTTPS the service's certificate is often its own, for a name other than the one called:
// the reply goes on when the service presents exactly the configured certificate, and only then.
void ConfiarNoCertificadoDoServico(QNetworkReply* resposta, const AcessoAoServico& acesso);

// The "Segurança" tab: who may reach the service's API (its interface, its token, its TLS files,
// the web pages a browser may call it from).
class TAbaSeguranca : public QWidget {
 public:
  // The file choosers start in `pastaInicial` while their field is empty.
  explicit TAbaSeguranca(const QString& pastaInicial = {}, QWidget* pai = nullptr);

  void Mostrar(const TConfigService& servico);
  // Puts the tab's fields into `servico`.
  void Preencher(TConfigService& servico) const;

 private:
  QWidget* ComEscolhaDeArquivo(QLineEdit* campo, const char* nomeBotao, const char* filtro);
  void EscolherArquivo(QLineEdit* campo, const char* filtro);

  QString FPastaInicial;
  QLineEdit* edEnderecoEscuta = nullptr;
  QLineEdit* edTokenAPI = nullptr;
  QCheckBox* cbMostrarToken = nullptr;
  QLineEdit* edCertificadoTLS = nullptr;
  QLineEdit* edChaveTLS = nullptr;
  QLineEdit* edOrigensPermitidas = nullptr;
};

}  // namespace tarvex
