/*
 * Tries the window's scale parameters on a private TTvxBAL component, apart from the service.
 * Every exchange with the scale goes through FilaDaBalanca, one worker thread that drains a deque
 * of tasks in order. Executar marks the panel busy and queues the work. The work's continuation
 * and any error message are posted back to the window's thread, where Terminar clears the busy
 * flag, runs the continuation and redraws through MostrarEstado. FAtivo, FComandos and FOcupado
 * decide which buttons show and respond. The window's close is filtered: while busy it is put off
 * until Terminar; otherwise the component's deactivation is queued.
 */
#include "configtool/painel_teste.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include "base/conversoes.h"
#include "base/fio.h"
#include "base/regional.h"
#include "configtool/apoio_qt.h"
#include "scale/conversoes_balanca.h"
#include "scale/device/tvx_device.h"

namespace tarvex {

// The exchanges with the scale, one after the other, on a thread of their own. The destructor
// lets the queued ones finish, so a scale is never left in the middle of an exchange.
class FilaDaBalanca {
 public:
  // Starting in the body means tarefas_ and fio_ are both fully built before the worker first runs
  // Executar.
  FilaDaBalanca() {
    fio_.Iniciar([this] { Executar(); });
  }
  ~FilaDaBalanca() { fio_.Parar(); }
  FilaDaBalanca(const FilaDaBalanca&) = delete;
  FilaDaBalanca& operator=(const FilaDaBalanca&) = delete;

  // The task is pushed under the lock, and the worker is woken only after the lock is released.
  void Enfileirar(std::function<void()> tarefa) {
    {
      auto trava = fio_.Travar();
      tarefas_.push_back(std::move(tarefa));
    }
    fio_.Avisar();
  }

 private:
  // The lock is held by the worker at all times except while a task runs.
  void Executar() {
    auto trava = fio_.Travar();
    for (;;) {
      // After the stop it still runs what is queued.
      fio_.Aguardar(trava, [this] { return !tarefas_.empty(); });
      // An empty queue after the wait is the only way out of the loop; while tasks remain, they
      // run even once a stop has been asked.
      if (tarefas_.empty()) return;
      auto tarefa = std::move(tarefas_.front());
      tarefas_.pop_front();
      // A task runs unlocked, so the window's thread can queue more without waiting for a slow
      // exchange to end.
      trava.unlock();
      tarefa();
      trava.lock();
    }
  }

  // Under fio_'s lock.
  std::deque<std::function<void()>> tarefas_;
  Fio fio_;
};

namespace {

// Read timeout used when the TimeOut field holds no integer.
constexpr int kTempoPadraoMs = 2000;
// Highest serial port number the device layer is asked to look for.
constexpr int kUltimaPortaSerial = 64;
// Offered after the search's results on every search, whatever this machine has.
constexpr const char* kPortasFixas[] = {"LPT1", "TCP:192.168.0.31:9100"};

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto) {
  auto* botao = Criar<QPushButton>(pai, nome);
  botao->setText(Q(texto));
  return botao;
}

// What the scale is activated with, read from the window's controls.
struct ParametrosTeste {
  TTvxBALModelo modelo = TTvxBALModelo::balNenhum;
  TTvxHandShake handShake = TTvxHandShake::hsNenhum;
  TTvxSerialParity parity = TTvxSerialParity::pNone;
  TTvxSerialStop stop = TTvxSerialStop::s1;
  int dataBits = 8;
  int baud = 9600;
  bool leituraRapida = false;
  std::string porta;
};

// A list showing nothing cannot be tried: the message names it.
int Indice(const QComboBox* lista, const char* rotulo) {
  // The ErroBalanca thrown here reaches AtivarBalanca, which shows it in a message box before
  // anything is queued.
  if (lista->currentIndex() < 0)
    throw ErroBalanca(std::string("Escolha um item em \"") + rotulo + "\".");
  return lista->currentIndex();
}

// Checks the selection first, then parses the item's text, so "9600" gives 9600; an item that is
// not a number gets the same message as no item.
int NumeroDoItem(const QComboBox* lista, const char* rotulo) {
  Indice(lista, rotulo);
  auto numero = LerInteiro(lista->currentText().toStdString());
  if (!numero) throw ErroBalanca(std::string("Escolha um item em \"") + rotulo + "\".");
  return *numero;
}

// Handshake, parity and stop bits are cast straight from their list index, so each list's item
// order must follow its enum's order. The model goes through ModeloDoOrdinal instead, which can
// refuse an index.
ParametrosTeste LerParametros(const ControlesDaBalanca& c) {
  ParametrosTeste p;
  auto modelo = ModeloDoOrdinal(Indice(c.cmbBalanca, "Modelo"));
  if (!modelo) throw ErroBalanca("Escolha um item em \"Modelo\".");
  p.modelo = *modelo;
  p.handShake = static_cast<TTvxHandShake>(Indice(c.cmbHandShaking, "Handshaking"));
  p.parity = static_cast<TTvxSerialParity>(Indice(c.cmbParity, "Parity"));
  p.stop = static_cast<TTvxSerialStop>(Indice(c.cmbStopBits, "Stop Bits"));
  p.dataBits = NumeroDoItem(c.cmbDataBits, "Data Bits");
  p.baud = NumeroDoItem(c.cmbBaudRate, "Baud rate");
  p.porta = c.cmbPortaSerial->currentText().toStdString();
  // A panel built without this checkbox tests with fast reading off.
  p.leituraRapida = c.ckbLeituraRapida && c.ckbLeituraRapida->isChecked();
  return p;
}

// Called on the scale's thread with the component inactive.
void Aplicar(TTvxBAL& balanca, const ParametrosTeste& p) {
  balanca.Modelo(p.modelo);
  TTvxDevice& device = balanca.Device();
  device.HandShake(p.handShake);
  device.Parity(p.parity);
  device.Stop(p.stop);
  device.Data(p.dataBits);
  device.Baud(p.baud);
  balanca.Porta(p.porta);
  balanca.ArqLOG("");
  balanca.LeituraRapida(p.leituraRapida);
}

// A throwaway device is used only to enumerate ports. Serial ports come first, then USB, then
// Bluetooth, and the list keeps that order. This is the default FBuscaDePortas.
std::vector<std::string> PortasDaMaquina() {
  TTvxDevice device;
  std::vector<std::string> portas;
  device.AcharPortasSeriais(portas, kUltimaPortaSerial);
  device.AcharPortasUSB(portas);
  device.AcharPortasBlueTooth(portas, true);
  return portas;
}

}  // namespace

// Digits are split at the last separator and scaled by 10000. For "1.234,567" the split is at the
// comma: integers "1234", decimals "567" padded to "56700", giving 1234*10000 + 5670 + 0 =
// 12345670. For "9,99" the result is 99900.
std::int64_t LerPrecoKg(std::string_view texto) {
  const std::string t = Aparar(texto);
  std::size_t i = 0;
  // A sign counts only as the first character; a '-' anywhere else is not a digit, so the text
  // gives 0.
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++i;
  const std::size_t separador = t.find_last_of(",.");
  std::string inteiros, decimais;
  for (std::size_t j = i; j < t.size(); ++j) {
    const char c = t[j];
    if (c == ',' || c == '.') continue;
    // Any other character makes the whole text 0; for example "R$ 5" gives 0.
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    (separador != std::string::npos && j > separador ? decimais : inteiros) += c;
  }
  // A text that is only a sign or separators, or empty, gives 0.
  if (inteiros.empty() && decimais.empty()) return 0;
  // Leading zeros are dropped so the 14-digit cap counts significant digits only; "000" leaves an
  // empty integer part, which is read as 0.
  inteiros.erase(0, inteiros.find_first_not_of('0'));
  // Beyond any price a scale shows: kept out of range rather than wrapped into another price.
  constexpr std::int64_t kMaior = std::numeric_limits<std::int64_t>::max() / 2;
  // Fourteen digits times 10000, plus 10000, stays near 1e18, below the int64 maximum of about
  // 9.2e18. Any longer integer part returns ±kMaior instead of overflowing.
  if (inteiros.size() > 14) return negativo ? -kMaior : kMaior;
  // Padding or cutting to five digits keeps four decimals plus a rounding digit, and anything past
  // the fifth is ignored. For "0,12345", decimals are "12345", giving 1234 + 1 = 1235.
  decimais.resize(5, '0');
  std::int64_t valor = (inteiros.empty() ? 0 : std::stoll(inteiros)) * 10000 +
                       std::stoll(decimais.substr(0, 4)) + (decimais[4] >= '5' ? 1 : 0);
  // The sign is applied after rounding the magnitude, so "-0,00005" gives -1.
  return negativo ? -valor : valor;
}

std::string TextoDaLeitura(double peso) {
  if (!(peso <= 0)) return kLeituraOK;
  // Codes are compared on their integer part; for example, -3.4 is compared as -3.
  const double codigo = std::trunc(peso);
  if (codigo == kSobrecarga) return "Sobrepeso !";
  if (codigo == kPesoNegativo) return "Peso Negativo !";
  if (codigo == kPesoInstavel) return "Peso Instavel ! \r\nTente Nova Leitura";
  if (codigo == 0) return "TimeOut !\r\nColoque o produto sobre a Balança!";
  // Any other value of zero or below is shown with its integer code, written with '.' as the
  // separator.
  return "Falha na Leitura ! (código " + FormatarGeral(codigo, '.') + ")";
}

TPainelTeste::TPainelTeste(const ControlesDaBalanca& controles, QWidget* pai)
    : QGroupBox(Q("Teste da Balança"), pai),
      FControles(controles),
      TvxBAL1(std::make_unique<TTvxBAL>()),
      FFila(std::make_unique<FilaDaBalanca>()),
      FBuscaDePortas(PortasDaMaquina) {
  setObjectName(QStringLiteral("pnOpcoes"));
  TvxBAL1->Intervalo(kIntervaloMonitoraPainelMs);
  auto* grade = new QGridLayout(this);
  grade->setContentsMargins(6, 4, 6, 6);
  grade->setHorizontalSpacing(4);
  grade->setVerticalSpacing(3);
  // "Desativar" takes the place of "Ativar" while the scale is active.
  btnConectar = Botao(this, "btnConectar", "Ativar");
  btnDesconectar = Botao(this, "btnDesconectar", "Desativar");
  btnDesconectar->hide();
  btnLerPeso = Botao(this, "btnLerPeso", "Ler Peso");
  edPrecoKg = Criar<QLineEdit>(this, "edPrecoKg");
  // The starting text "9,99" reads as 99900 in LerPrecoKg.
  edPrecoKg->setText(QStringLiteral("9,99"));
  btEnviarPrecoKg = Botao(this, "btEnviarPrecoKg", "Enviar Preço/Kg");
  grade->addWidget(btnConectar, 0, 0);
  // Both buttons share cell 0,0; MostrarEstado makes exactly one of them visible.
  grade->addWidget(btnDesconectar, 0, 0);
  grade->addWidget(btnLerPeso, 0, 1);
  grade->addWidget(edPrecoKg, 1, 0);
  grade->addWidget(btEnviarPrecoKg, 1, 1);

  sttPeso = Criar<QLabel>(this, "sttPeso");
  QFont negrito = sttPeso->font();
  negrito.setBold(true);
  negrito.setPixelSize(16);
  sttPeso->setFont(negrito);
  sttResposta = Criar<QLabel>(this, "sttResposta");
  sttResposta->setWordWrap(true);
  sttResposta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sttResposta->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long answer must not push the panel out of the fixed window: three lines show, the whole
  // answer is in the hint.
  sttResposta->setFixedHeight(3 * sttResposta->fontMetrics().lineSpacing());
  Memo1 = Criar<QPlainTextEdit>(this, "Memo1");
  Memo1->setReadOnly(true);
  // An outcome to read, not a stop on the keyboard's way through the window.
  Memo1->setFocusPolicy(Qt::ClickFocus);
  // Rows 0 and 1 hold the buttons. The loop puts label and control pairs in rows 2 to 7.
  int linha = 2;
  for (auto [rotulo, controle] : {std::pair<const char*, QWidget*>{"Ultimo Peso Lido:", sttPeso},
                                  {"Ultima Resposta", sttResposta},
                                  {"Mensagem", Memo1}}) {
    auto* legenda = new QLabel(Q(rotulo), this);
    legenda->setBuddy(controle);
    grade->addWidget(legenda, linha++, 0, 1, 2);
    grade->addWidget(controle, linha++, 0, 1, 2);
  }
  // After the loop linha is 8, so row 7, the memo's row, takes the spare height, and the command
  // buttons go in row 8.
  grade->setRowStretch(linha - 1, 1);
  grade->addWidget(CriarBotoesDeComando(), linha, 0, 1, 2);

  connect(btnConectar, &QPushButton::clicked, this, [this] { AtivarBalanca(true); });
  connect(btnDesconectar, &QPushButton::clicked, this, [this] { AtivarBalanca(false); });
  connect(btnLerPeso, &QPushButton::clicked, this, &TPainelTeste::btnLerPesoClick);
  connect(btEnviarPrecoKg, &QPushButton::clicked, this, &TPainelTeste::btEnviarPrecoKgClick);
  connect(FControles.btSearchPorts, &QAbstractButton::clicked, this,
          &TPainelTeste::btSearchPortsClick);
  // Either box calls the slot, but it reads only chbMonitorar and ignores toggles that leave
  // FMonitorar unchanged.
  for (QCheckBox* caixa : {FControles.chbMonitorar, FControles.cbMonBalManuServ})
    connect(caixa, &QCheckBox::toggled, this, &TPainelTeste::chbMonitorarClick);

  // The component raises its reading event on the thread that read: the display follows on the
  // window's thread.
  TvxBAL1->OnLePeso([this](double peso, const std::string& resposta) {
    // The answer is copied into the lambda because the reference given to the callback does not
    // outlive it.
    QMetaObject::invokeMethod(
        this, [this, peso, resposta] { TvxBAL1LePeso(peso, resposta); }, Qt::QueuedConnection);
  });
  // The window's close event is routed through this panel's eventFilter.
  FControles.janela->installEventFilter(this);
  MostrarEstado();
}

TPainelTeste::~TPainelTeste() {
  // The exchange under way ends first; then the component goes, closing the scale and its
  // monitoring, before the controls its events would reach.
  FFila.reset();
  TvxBAL1.reset();
}

QWidget* TPainelTeste::CriarBotoesDeComando() {
  pnOpcoesAdicionais = Criar<QWidget>(this, "pnOpcoesAdicionais");
  auto* grade = new QGridLayout(pnOpcoesAdicionais);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setSpacing(3);
  // Tare and display in pairs, "Zerar Dispositivo" alone on the row between them.
  struct Comando {
    const char* nome;
    const char* texto;
    ComandoOperador comando;
    int linha, coluna, colunas;
  };
  const Comando comandos[] = {
      {"btAtivarTara", "Ativar Tara", ComandoOperador::AtivarTara, 0, 0, 1},
      {"btDesativarTara", "Desativar Tara", ComandoOperador::DesativarTara, 0, 1, 1},
      {"btZerarDispositivo", "Zerar Dispositivo", ComandoOperador::ZerarDispositivo, 1, 0, 2},
      {"btLigarDisplay", "Ligar Display", ComandoOperador::LigarDisplay, 2, 0, 1},
      {"btDesligarDisplay", "Desligar Display", ComandoOperador::DesligarDisplay, 2, 1, 1},
  };
  for (const auto& c : comandos) {
    auto* botao = Botao(pnOpcoesAdicionais, c.nome, c.texto);
    grade->addWidget(botao, c.linha, c.coluna, 1, c.colunas);
    connect(botao, &QPushButton::clicked, this,
            [this, comando = c.comando, texto = botao->text()] { EnviarComando(comando, texto); });
  }
  // Shown by MostrarEstado only while the scale is active and its model has commands.
  pnOpcoesAdicionais->hide();
  return pnOpcoesAdicionais;
}

void TPainelTeste::AtivarBalanca(bool Ativar) {
  std::optional<ParametrosTeste> parametros;
  if (Ativar) {
    try {
      // Parameters are read here on the window's thread, before queuing, because the worker must
      // not touch widgets.
      parametros = LerParametros(FControles);
    } catch (const ErroBalanca& erro) {
      QMessageBox::critical(window(), window()->windowTitle(), Q(erro.what()));
      return;
    }
  }
  // The component is deactivated first in every case: until the activation succeeds, the
  // panel is in its inactive state.
  FAtivo = false;
  FComandos = false;
  // Desativar always runs first. Deactivation returns an empty continuation, so the panel stays
  // inactive. If Ativar throws, Executar reports the error with no continuation, which also leaves
  // the panel inactive.
  Executar([this, parametros]() -> Continuacao {
    TvxBAL1->Desativar();
    if (!parametros) return {};
    Aplicar(*TvxBAL1, *parametros);
    TvxBAL1->Ativar();
    // Capabilities are looked up on the worker and handed to the continuation by value.
    const bool comandos = RegistroDoModelo(parametros->modelo).capacidades.comandos;
    return [this, comandos] {
      FAtivo = true;
      FComandos = comandos;
    };
  });
}

// An empty or non-integer field gives kTempoPadraoMs, 2000 ms.
int TPainelTeste::TimeOut() const {
  return LerInteiro(FControles.edtTimeOut->text().toStdString()).value_or(kTempoPadraoMs);
}

void TPainelTeste::btnLerPesoClick() {
  const int limite = TimeOut();
  // The weight event shows the reading; the value returned adds nothing to it.
  Executar([this, limite]() -> Continuacao {
    // The reading is shown by the OnLePeso callback, which posts TvxBAL1LePeso to the window's
    // thread.
    TvxBAL1->LePeso(limite);
    return {};
  });
}

void TPainelTeste::TvxBAL1LePeso(double Peso, const std::string& Resposta) {
  // Shows the weight with three decimals in the current regional format.
  sttPeso->setText(Q(FormatarNumero(Peso, 3, RegionalAtual(), false)));
  // Latin-1 turns each byte of the formatted answer into one character.
  const QString resposta = QString::fromLatin1(FormatarResposta(Resposta));
  sttResposta->setText(resposta);
  sttResposta->setToolTip(resposta);
  Memo1->setPlainText(ParaExibir(TextoDaLeitura(Peso)));
}

void TPainelTeste::btEnviarPrecoKgClick() {
  const int limite = TimeOut();
  const std::int64_t preco = LerPrecoKg(edPrecoKg->text().toStdString());
  // The frame carries six digits of hundredths: a price beyond them would reach the display as
  // another price.
  if (preco < 0 || CentesimosDoPreco(preco) > kMaiorPrecoEmCentesimos) {
    const Regional& regional = RegionalAtual();
    AcrescentarAoMemo(
        Q(std::string(kErroPreco) + ": o preço deve estar entre " +
          FormatarNumero(0, 2, regional, false) + " e " +
          FormatarNumero(static_cast<double>(kMaiorPrecoEmCentesimos) / 100, 2, regional, false)));
    return;
  }
  Executar([this, preco, limite]() -> Continuacao {
    const bool enviado = TvxBAL1->EnviarPrecoKg(preco, limite);
    // Whether the send succeeded or failed, the outcome goes to the memo, not to a message box.
    return [this, enviado] { AcrescentarAoMemo(Q(enviado ? kPrecoEnviado : kErroPreco)); };
  });
}

void TPainelTeste::EnviarComando(ComandoOperador comando, const QString& nome) {
  Executar([this, comando, nome]() -> Continuacao {
    TvxBAL1->EnviarComando(comando);
    return [this, nome] { AcrescentarAoMemo(Q("Comando enviado: ") + nome); };
  });
}

// Runs the search on the window's thread, not through the queue. The list is rebuilt from the
// search results plus the fixed ports, then the text the operator had is put back, so a search
// never changes the chosen port.
void TPainelTeste::btSearchPortsClick() {
  QComboBox* lista = FControles.cmbPortaSerial;
  const QString digitado = lista->currentText();
  lista->clear();
  for (const auto& porta : FBuscaDePortas()) lista->addItem(Q(porta));
  for (const char* porta : kPortasFixas) lista->addItem(QString::fromLatin1(porta));
  lista->setEditText(digitado);
}

void TPainelTeste::chbMonitorarClick() {
  const bool monitorar = FControles.chbMonitorar->isChecked();
  if (monitorar == FMonitorar) return;
  FMonitorar = monitorar;
  // Queued directly rather than through Executar: the panel is not marked busy, and no
  // continuation follows.
  FFila->Enfileirar([this, monitorar] { TvxBAL1->MonitorarBalanca(monitorar); });
}

// The panel shows inactive at once; the queued Desativar runs after any exchange already queued.
void TPainelTeste::FormClose() {
  FAtivo = false;
  FComandos = false;
  MostrarEstado();
  FFila->Enfileirar([this] { TvxBAL1->Desativar(); });
}

bool TPainelTeste::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == FControles.janela && evento->type() == QEvent::Close) {
    // A window closed during an exchange closes once it has ended.
    if (FOcupado) {
      FFecharAoTerminar = true;
      evento->ignore();
      return true;
    }
    // The event is not consumed here, so the window goes on to close after the deactivation is
    // queued.
    FormClose();
  }
  return QGroupBox::eventFilter(alvo, evento);
}

// The busy flag and the redraw come before queuing, so the buttons are disabled before a second
// click could queue another exchange.
void TPainelTeste::Executar(std::function<Continuacao()> trabalho) {
  FOcupado = true;
  MostrarEstado();
  FFila->Enfileirar([this, trabalho = std::move(trabalho)] {
    Continuacao depois;
    std::string erro;
    try {
      // Only std::exception is caught; its message reaches Terminar in place of a continuation.
      depois = trabalho();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    QMetaObject::invokeMethod(
        this, [this, depois = std::move(depois), erro] { Terminar(depois, erro); },
        Qt::QueuedConnection);
  });
}

// The continuation runs before the redraw so that FAtivo and FComandos are current. A pending
// close comes next; it passes the event filter now that FOcupado is false and reaches FormClose,
// and no error box is shown.
void TPainelTeste::Terminar(const Continuacao& depois, const std::string& erro) {
  FOcupado = false;
  if (depois) depois();
  MostrarEstado();
  if (FFecharAoTerminar) {
    FFecharAoTerminar = false;
    FControles.janela->close();
    return;
  }
  if (!erro.empty()) QMessageBox::critical(window(), window()->windowTitle(), Q(erro));
}

// pnConfig is editable only while inactive and idle, so parameters cannot change under an active
// scale. The command panel is shown for an active model with commands, and responds only while
// idle.
void TPainelTeste::MostrarEstado() {
  const bool livre = !FOcupado;
  btnConectar->setVisible(!FAtivo);
  btnConectar->setEnabled(!FAtivo && livre);
  btnDesconectar->setVisible(FAtivo);
  btnDesconectar->setEnabled(FAtivo && livre);
  for (QWidget* controle : {static_cast<QWidget*>(btnLerPeso), static_cast<QWidget*>(edPrecoKg),
                            static_cast<QWidget*>(btEnviarPrecoKg)})
    controle->setEnabled(FAtivo && livre);
  FControles.pnConfig->setEnabled(!FAtivo && livre);
  pnOpcoesAdicionais->setVisible(FAtivo && FComandos);
  pnOpcoesAdicionais->setEnabled(livre);
}

void TPainelTeste::AcrescentarAoMemo(const QString& linha) {
  Memo1->appendPlainText(linha);
}

}  // namespace tarvex
