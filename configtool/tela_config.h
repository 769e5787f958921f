#pragma once

#include <QWidget>
#include <filesystem>
#include <string>

#include "base/configuracao.h"
#include "configtool/aba_mqtt.h"
#include "configtool/aba_seguranca.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvex {

class TPainelTeste;
struct AcessoAoConfig;

// The texts the window shows after a save.
inline constexpr const char* kSalvoEAtualizado =
    "Configurações salvas com sucesso!\rParâmetros atualizados no Serviço!";
inline constexpr const char* kSalvoSemServico =
    "Configurações salvas com sucesso!\rServiço assúmira novos parâmetros assim que "
    "inicializado/reinicializado!";

// How long the window waits for the service to confirm a reload: a service that accepts the
// connection and never answers must not freeze the tool.
inline constexpr int kTempoLimiteNotificacaoMs = 5000;

// The width of the scale test panel, beside the scale parameters on the "Balança" tab.
inline constexpr int kLarguraPainelTeste = 200;

// Ordivo's window: every key of config.ini in a control, the check for contradictory settings,
// the save of all three sections and the request that makes the running service re-read them.
class TfrmTelaConfig : public QWidget {
  Q_OBJECT

 public:
  // `pastaConfig` holds the config.ini the window edits.
  explicit TfrmTelaConfig(const std::filesystem::path& pastaConfig, QWidget* pai = nullptr);

  void CarregarConfiguracao();
  // True when the save may go on: no contradiction, or the operator chose to save anyway.
  bool ValidarConfiguracao();
  // True when the service confirmed the reload; the port then follows the port field.
  bool NotificarServico();

  const std::filesystem::path& ArqConfigINI() const { return FPArqConfigINI; }
  int PortaServRun() const { return FPortaServRun; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  void btnSalvarConfigClick();
  bool GravarArquivo();
  TConfiguracao LerDaTela() const;

  QWidget* CriarAbaService();
  QWidget* CriarAbaBalanca();
  QToolButton* CriarBotaoProcurarPortas();
  QWidget* CriarAbaWebhook();
  QWidget* CriarBarraInferior();
  void CentralizarNaTela();
  void MostrarAcesso(const AcessoAoConfig& acesso);
  // Beside the terminator: what the chosen model's answers end with, when they have one end.
  void MostrarFimDoModelo();

  void ConferirReal(QLineEdit* campo, const char* formato);
  void MostrarReal(QLineEdit* campo, double valor, int decimais);
  void Informar(const std::string& texto, bool erro = false);

  std::filesystem::path FPArqConfigINI;
  int FPortaServRun = 0;
  // Like the port: the service's address, scheme and token as loaded, or last confirmed.
  AcessoAoServico FAcessoServRun;
  // The file as loaded: a list control that shows nothing keeps the file's value on save.
  TConfiguracao FCarregado;
  bool FConferindo = false;
  // The weight field whose leave-field check is queued, until it has run.
  QLineEdit* FCampoAConferir = nullptr;

  QTabWidget* pcAbas = nullptr;
  QWidget* tsService = nullptr;
  QWidget* tsBalanca = nullptr;
  QWidget* tsWebhook = nullptr;
  TAbaSeguranca* tsSeguranca = nullptr;
  TAbaMqtt* tsMqtt = nullptr;
  QLineEdit* edPortaServ = nullptr;
  QCheckBox* cbAtivarLogServ = nullptr;
  QCheckBox* cbMonBalManuServ = nullptr;
  QLineEdit* edIntervaloMonitorPesoManual = nullptr;
  QLineEdit* edIntervaloPosEnvPesoApi = nullptr;
  QLineEdit* edIntervaloVerificaBal = nullptr;
  QLineEdit* edPerArmzLog = nullptr;
  QComboBox* cmbBalanca = nullptr;
  QComboBox* cmbPortaSerial = nullptr;
  QComboBox* cmbBaudRate = nullptr;
  QComboBox* cmbDataBits = nullptr;
  QComboBox* cmbParity = nullptr;
  QComboBox* cmbStopBits = nullptr;
  QComboBox* cmbHandShaking = nullptr;
  QLineEdit* edtTimeOut = nullptr;
  QCheckBox* ckbAtivarLog = nullptr;
  QLineEdit* edIdBalanca = nullptr;
  QCheckBox* chbMonitorar = nullptr;
  QLineEdit* edIntervaloMonit = nullptr;
  QLineEdit* edQtdTentaLerPeso = nullptr;
  QLineEdit* edIntervaloTentativas = nullptr;
  QLineEdit* edMargemTolerancia = nullptr;
  QLineEdit* edPesoMinimoApi = nullptr;
  QLineEdit* edConsistirZeroMon = nullptr;
  QLineEdit* edCaracterTerminator = nullptr;
  // The character the chosen model's answers end with, beside the terminator.
  QLabel* lbFimDoModelo = nullptr;
  QCheckBox* cbCompararPesoAnt = nullptr;
  QCheckBox* ckbLeituraRapida = nullptr;
  QLineEdit* edIdIntegracao = nullptr;
  QLineEdit* edUrlWebHook = nullptr;
  QLineEdit* edEndpointPeso = nullptr;
  QLineEdit* edEndpointStatus = nullptr;
  QLineEdit* edTokenWebHook = nullptr;
  QToolButton* btSearchPorts = nullptr;
  TPainelTeste* pnOpcoes = nullptr;
  QLabel* lbAcesso = nullptr;
  QPushButton* btnSalvarConfig = nullptr;
  QPushButton* btSair = nullptr;
};

}  // namespace tarvex
