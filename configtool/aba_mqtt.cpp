/*
 * Builds the MQTT tab of the configuration tool and moves a TConfigMqtt in and out of its fields.
 * Mostrar copies every setting into a field, and Preencher reads them back. Server, certificate
 * and topic are trimmed, while user and password stay exactly as typed.
 */
#include "configtool/aba_mqtt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <string_view>
#include <variant>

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

// The port's default comes from the field list of TConfigMqtt's description, so the tab and the
// reader share one default; with no field named Porta it is 0.
int PortaPadrao() {
  for (const auto& campo : Descricao<TConfigMqtt>().Campos)
    if (std::string_view(campo.Nome) == "Porta") return std::get<int>(campo.PadraoLeitura);
  return 0;
}

}  // namespace

TAbaMqtt::TAbaMqtt(QWidget* pai) : QWidget(pai) {
  setObjectName(QStringLiteral("tsMqtt"));
  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(8, 8, 8, 8);
  grade->setVerticalSpacing(6);
  auto linha = [&](QWidget* campo, const char* rotulo) {
    // rowCount is the next free row, so each call appends one row: the label in column 0 with the
    // field as its buddy, and the field in column 1.
    const int l = grade->rowCount();
    auto* texto = new QLabel(QString::fromUtf8(rotulo), this);
    texto->setBuddy(campo);
    grade->addWidget(texto, l, 0);
    grade->addWidget(campo, l, 1);
  };
  linha(edServidorMqtt = Campo(this, "edServidorMqtt"), "Servidor");
  edServidorMqtt->setPlaceholderText(QString::fromUtf8("vazio: MQTT desligado"));
  linha(edPortaMqtt = Campo(this, "edPortaMqtt"), "Porta");
  // The validator still lets the field be left empty, which Preencher then turns into the default
  // port.
  edPortaMqtt->setValidator(new QIntValidator(1, 65535, edPortaMqtt));
  linha(edUsuarioMqtt = Campo(this, "edUsuarioMqtt"), "Usuário");
  linha(edSenhaMqtt = Campo(this, "edSenhaMqtt"), "Senha");
  edSenhaMqtt->setEchoMode(QLineEdit::Password);
  linha(edCertificadoCAMqtt = Campo(this, "edCertificadoCAMqtt"), "Certificado CA (PEM)");
  edCertificadoCAMqtt->setPlaceholderText(QString::fromUtf8("vazio: sem TLS"));
  linha(edTopicoMqtt = Campo(this, "edTopicoMqtt"), "Tópico base");
  edTopicoMqtt->setPlaceholderText(QString::fromUtf8("vazio: tarvex/ + ID da balança"));
  cbComandosMqtt = new QCheckBox(QString::fromUtf8("Aceitar comandos e preço pelo MQTT"), this);
  cbComandosMqtt->setObjectName(QStringLiteral("cbComandosMqtt"));
  // In column 1 only, so the check box lines up under the fields rather than the labels.
  grade->addWidget(cbComandosMqtt, grade->rowCount(), 1);
  auto* nota = new QLabel(
      QString::fromUtf8("Publica <base>/servico, <base>/status e <base>/peso; com comandos, "
                        "atende\n<base>/comando e <base>/preco e responde em <base>/resposta."),
      this);
  grade->addWidget(nota, grade->rowCount(), 0, 1, 2);
  // Stretch on the row after the last keeps the rows packed at the top, and column 1's stretch
  // widens the fields.
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(1, 1);
}

void TAbaMqtt::Mostrar(const TConfigMqtt& mqtt) {
  edServidorMqtt->setText(Q(mqtt.Servidor));
  edPortaMqtt->setText(QString::number(mqtt.Porta));
  edUsuarioMqtt->setText(Q(mqtt.Usuario));
  edSenhaMqtt->setText(Q(mqtt.Senha));
  edCertificadoCAMqtt->setText(Q(mqtt.CertificadoCA));
  edTopicoMqtt->setText(Q(mqtt.Topico));
  cbComandosMqtt->setChecked(mqtt.Comandos);
}

void TAbaMqtt::Preencher(TConfigMqtt& mqtt) const {
  mqtt.Servidor = Aparado(edServidorMqtt);
  bool numero = false;
  const int porta = edPortaMqtt->text().trimmed().toInt(&numero);
  // " 1883 " gives 1883, while "", "abc" or "0" give the default: toInt fails, or the port is not
  // above zero.
  mqtt.Porta = numero && porta > 0 ? porta : PortaPadrao();
  // User and password are not trimmed, so blanks typed at their ends are kept.
  mqtt.Usuario = edUsuarioMqtt->text().toStdString();
  mqtt.Senha = edSenhaMqtt->text().toStdString();
  mqtt.CertificadoCA = Aparado(edCertificadoCAMqtt);
  mqtt.Topico = Aparado(edTopicoMqtt);
  mqtt.Comandos = cbComandosMqtt->isChecked();
}

}  // namespace tarvex
