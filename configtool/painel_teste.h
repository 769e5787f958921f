#pragma once

#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scale/conversoes_balanca.h"
#include "scale/tvx_bal.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The scale test panel: tries the parameters on the window, saved or not, on a scale component
// of its own, independent of the service and of config.ini.
namespace tarvex {

// A price per kilogram typed by the operator, in ten-thousandths (currency): a comma or a point
// may be the decimal separator and only the last one counts, the others are dropped; a text
// that is not a number gives 0. Beyond four decimals it rounds half away from zero.
std::int64_t LerPrecoKg(std::string_view texto);

// The message a reading leaves: "Leitura OK !" for a weight above 0, the text of the code for
// the codes the operator can act on, and a failure with its code for the others.
std::string TextoDaLeitura(double peso);

// The memo texts of a reading.
inline constexpr const char* kLeituraOK = "Leitura OK !";
inline constexpr const char* kPrecoEnviado = "Preço/Kg enviado com sucesso";
inline constexpr const char* kErroPreco = "Erro ao enviar Preço/Kg";

// The period of the panel's own monitoring. The window's "Intervalo Monitora Balança (ms)" is
// the service's setting: a test of the scale does not take it.
inline constexpr int kIntervaloMonitoraPainelMs = 200;

// The controls of the window that the panel reads when it activates the scale, and locks while
// the scale is active.
struct ControlesDaBalanca {
  QWidget* janela = nullptr;  // its closing deactivates the scale
  QWidget* pnConfig = nullptr;
  QComboBox* cmbBalanca = nullptr;
  QComboBox* cmbPortaSerial = nullptr;
  QComboBox* cmbBaudRate = nullptr;
  QComboBox* cmbDataBits = nullptr;
  QComboBox* cmbParity = nullptr;
  QComboBox* cmbStopBits = nullptr;
  QComboBox* cmbHandShaking = nullptr;
  QLineEdit* edtTimeOut = nullptr;
  QCheckBox* chbMonitorar = nullptr;
  QCheckBox* cbMonBalManuServ = nullptr;
  QAbstractButton* btSearchPorts = nullptr;
  // Reads end their pause on a whole answer, so it can be tried on the scale before it is saved.
  QCheckBox* ckbLeituraRapida = nullptr;
};

class FilaDaBalanca;

// "Teste da Balança". Every exchange with the scale runs in turn on the panel's own thread, so
// the window never waits on the scale; the panel's buttons stay disabled until the result is
// shown. The results reach the controls on the window's thread.
class TPainelTeste : public QGroupBox {
  Q_OBJECT

 public:
  TPainelTeste(const ControlesDaBalanca& controles, QWidget* pai);
  ~TPainelTeste() override;

  // The port search; by default the device layer's, on this machine.
  using BuscaDePortas = std::function<std::vector<std::string>()>;
  void DefinirBuscaDePortas(BuscaDePortas busca) { FBuscaDePortas = std::move(busca); }

  // Whether an exchange with the scale is under way.
  bool Ocupado() const { return FOcupado; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  using Continuacao = std::function<void()>;

  void AtivarBalanca(bool Ativar);
  void btnLerPesoClick();
  void btEnviarPrecoKgClick();
  void btSearchPortsClick();
  void chbMonitorarClick();
  void EnviarComando(ComandoOperador comando, const QString& nome);
  void TvxBAL1LePeso(double Peso, const std::string& Resposta);
  void FormClose();

  // Runs `trabalho` on the scale's thread with the panel's buttons disabled; what it returns
  // runs on the window's thread afterwards. An error's message is shown instead.
  void Executar(std::function<Continuacao()> trabalho);
  void Terminar(const Continuacao& depois, const std::string& erro);
  void MostrarEstado();
  void AcrescentarAoMemo(const QString& linha);
  int TimeOut() const;

  QWidget* CriarBotoesDeComando();

  ControlesDaBalanca FControles;
  std::unique_ptr<TTvxBAL> TvxBAL1;
  std::unique_ptr<FilaDaBalanca> FFila;
  BuscaDePortas FBuscaDePortas;
  bool FAtivo = false;
  bool FComandos = false;
  bool FOcupado = false;
  bool FFecharAoTerminar = false;
  bool FMonitorar = false;

  QPushButton* btnConectar = nullptr;
  QPushButton* btnDesconectar = nullptr;
  QPushButton* btnLerPeso = nullptr;
  QLineEdit* edPrecoKg = nullptr;
  QPushButton* btEnviarPrecoKg = nullptr;
  QLabel* sttPeso = nullptr;
  QLabel* sttResposta = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* pnOpcoesAdicionais = nullptr;
};

}  // namespace tarvex
