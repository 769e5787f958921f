#pragma once

#include <QWidget>

#include "base/configuracao.h"

class QCheckBox;
class QLineEdit;

namespace tarvex {

// The "MQTT" tab: the broker that receives the scale's weights and status, beside the webhook.
class TAbaMqtt : public QWidget {
 public:
  explicit TAbaMqtt(QWidget* pai = nullptr);

  void Mostrar(const TConfigMqtt& mqtt);
  // Puts the tab's fields into `mqtt`; a port that is no number gives the default.
  void Preencher(TConfigMqtt& mqtt) const;

 private:
  QLineEdit* edServidorMqtt = nullptr;
  QLineEdit* edPortaMqtt = nullptr;
  QLineEdit* edUsuarioMqtt = nullptr;
  QLineEdit* edSenhaMqtt = nullptr;
  QLineEdit* edCertificadoCAMqtt = nullptr;
  QLineEdit* edTopicoMqtt = nullptr;
  QCheckBox* cbComandosMqtt = nullptr;
};

}  // namespace tarvex
