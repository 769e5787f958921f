/*
 * Main window that edits one folder's config.ini. The constructor builds the tabs, fills the model
 * list, loads the file into the controls and keeps it in FCarregado, then applies the folder's
 * access rules. Saving runs in this order: a pending decimal check, ValidarConfiguracao,
 * GravarArquivo (LerDaTela layered over FCarregado), then NotificarServico. NotificarServico calls
 * the service on the port and access it was loaded with, and adopts the new ones only after a 2xx
 * answer. The two decimal weight fields are checked on the operator's focus-out, deferred by a
 * zero timer; FCampoAConferir lets a save that arrives first wait for that check.
 */
#include "configtool/tela_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "base/conversoes.h"
#include "base/regional.h"
#include "configtool/apoio_qt.h"
#include "configtool/filtro_teclas.h"
#include "configtool/instancias.h"
#include "configtool/painel_teste.h"
#include "configtool/validacao.h"
#include "scale/conversoes_balanca.h"
#include "scale/modelos.h"

namespace tarvex {
namespace {

// Fixed window size, applied with setFixedSize.
constexpr int kLarguraJanela = 617;
constexpr int kAlturaJanela = 481;
// Width of every numeric field on the service tab.
constexpr int kLarguraCampoNumero = 90;
// Tooltip shared by the two monitoring boxes on the scale tab.
constexpr const char* kDica = "Monitora balança que possui o envio de peso recorrente";

std::string Texto(const QLineEdit* campo) {
  return campo->text().toStdString();
}

QLabel* Rotulo(QWidget* pai, const char* texto, QWidget* controle) {
  auto* rotulo = new QLabel(Q(texto), pai);
  rotulo->setBuddy(controle);
  return rotulo;
}

QCheckBox* Caixa(QWidget* pai, const char* nome, const char* texto) {
  auto* caixa = Criar<QCheckBox>(pai, nome);
  caixa->setText(Q(texto));
  return caixa;
}

QComboBox* Lista(QWidget* pai, const char* nome, std::initializer_list<const char*> itens) {
  auto* lista = Criar<QComboBox>(pai, nome);
  for (const char* item : itens) lista->addItem(Q(item));
  return lista;
}

void Filtrar(QLineEdit* campo, FiltroTeclas::Tipo tipo) {
  campo->installEventFilter(new FiltroTeclas(tipo, campo));
}

// An empty or non-integer text gives padrao.
int InteiroOu(const QLineEdit* campo, int padrao) {
  return LerInteiro(Texto(campo)).value_or(padrao);
}

// Uses the current regional decimal separator, so "0,5" is valid only where the separator is a
// comma.
bool RealValido(const QLineEdit* campo) {
  return LerReal(Texto(campo), RegionalAtual().separadorDecimal).has_value();
}

double RealOu(const QLineEdit* campo, double padrao) {
  return LerReal(Texto(campo), RegionalAtual().separadorDecimal).value_or(padrao);
}

// A list that shows nothing keeps the value the file had.
int IndiceOu(const QComboBox* lista, int doArquivo) {
  return lista->currentIndex() >= 0 ? lista->currentIndex() : doArquivo;
}

// No item chosen keeps the file's value; a chosen item whose text is not a number gives padrao.
int NumeroDoItemOu(const QComboBox* lista, int doArquivo, int padrao) {
  if (lista->currentIndex() < 0) return doArquivo;
  return LerInteiro(lista->currentText().toStdString()).value_or(padrao);
}

// An index from the file outside the list leaves the list empty. On save, IndiceOu then keeps the
// file's value.
void SelecionarIndice(QComboBox* lista, int indice) {
  lista->setCurrentIndex(indice >= 0 && indice < lista->count() ? indice : -1);
}

// A value missing from the list, e.g. a baud rate of 115200, leaves it empty, and NumeroDoItemOu
// keeps the file's value on save.
void SelecionarTexto(QComboBox* lista, int valor) {
  lista->setCurrentIndex(lista->findText(QString::number(valor)));
}

// The read default of a field, from the description of its section: a text that is not a
// number is saved as that.
template <class R, class T>
T PadraoDe(T R::*campo) {
  // Finds the field in its section's description by member pointer. std::get throws if the stored
  // default is not of type T; a field that is not described throws logic_error.
  for (const auto& descrito : Descricao<R>().Campos)
    if (descrito.Campo == CampoDe<R>(campo)) return std::get<T>(descrito.PadraoLeitura);
  throw std::logic_error("campo fora da descrição de config.ini");
}

// A control with a small button at its right, in one cell of the grid.
QWidget* ComBotaoAoLado(QWidget* controle, QWidget* botao) {
  // The layout moves both widgets into the new cell, which takes the control's old parent.
  auto* celula = new QWidget(controle->parentWidget());
  auto* linha = new QHBoxLayout(celula);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(2);
  linha->addWidget(controle, 1);
  linha->addWidget(botao);
  return celula;
}

void MostrarInteiro(QLineEdit* campo, int valor) {
  campo->setText(QString::number(valor));
}

}  // namespace

TfrmTelaConfig::TfrmTelaConfig(const std::filesystem::path& pastaConfig, QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmTelaConfig"));
  setWindowTitle(Q(TituloDaJanela(pastaConfig)));
  setFixedSize(kLarguraJanela, kAlturaJanela);

  pcAbas = Criar<QTabWidget>(this, "pcAbas");
  // Tabs are built before anything else, so every control the later steps touch exists. The
  // service tab comes first because the scale tab hands cbMonBalManuServ to the test panel.
  pcAbas->addTab(CriarAbaService(), Q("Serviço"));
  pcAbas->addTab(CriarAbaBalanca(), Q("Balança"));
  pcAbas->addTab(CriarAbaWebhook(), Q("API (WebHook)"));
  // The security tab receives the folder path.
  pcAbas->addTab(tsSeguranca = new TAbaSeguranca(Q(pastaConfig.string())), Q("Segurança"));
  pcAbas->addTab(tsMqtt = new TAbaMqtt(), Q("MQTT"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(4, 4, 4, 4);
  raiz->setSpacing(4);
  raiz->addWidget(pcAbas, 1);
  raiz->addWidget(CriarBarraInferior());

  for (const auto& modelo : ModelosBalanca()) cmbBalanca->addItem(Q(modelo.nome));
  // Adding the first item already made index 0 current, before this connection existed.
  // setCurrentIndex(0) then emits nothing, so the call below fills the label.
  connect(cmbBalanca, &QComboBox::currentIndexChanged, this, [this] { MostrarFimDoModelo(); });
  cmbBalanca->setCurrentIndex(0);
  MostrarFimDoModelo();
  pcAbas->setCurrentWidget(tsService);
  // Set before CarregarConfiguracao, which reads this path.
  FPArqConfigINI = pastaConfig / "config.ini";
  CentralizarNaTela();
  CarregarConfiguracao();
  // Access rules are applied after loading, so a folder that can't be read still shows defaults
  // but can't be saved.
  MostrarAcesso(AvaliarAcesso(pastaConfig));
}

QWidget* TfrmTelaConfig::CriarAbaService() {
  tsService = Criar<QWidget>(nullptr, "tsService");
  auto* grade = new QGridLayout(tsService);
  grade->setContentsMargins(8, 8, 8, 8);
  grade->setVerticalSpacing(6);
  // Each call adds a label and a fixed-width field on a new row.
  auto linha = [&](QWidget* campo, const char* rotulo) {
    int l = grade->rowCount();
    grade->addWidget(Rotulo(tsService, rotulo, campo), l, 0);
    grade->addWidget(campo, l, 1);
    campo->setFixedWidth(kLarguraCampoNumero);
  };
  auto caixa = [&](QCheckBox* c) { grade->addWidget(c, grade->rowCount(), 0, 1, 2); };
  // Created in screen order, which is also the keyboard's order.
  linha(edPortaServ = Criar<QLineEdit>(tsService, "edPortaServ"), "Porta");
  caixa(cbAtivarLogServ = Caixa(tsService, "cbAtivarLogServ", "Ativar log"));
  caixa(cbMonBalManuServ =
            Caixa(tsService, "cbMonBalManuServ", "Monitorar Peso Balança Manualmente"));
  linha(edIntervaloMonitorPesoManual = Criar<QLineEdit>(tsService, "edIntervaloMonitorPesoManual"),
        "Intervalo Monitora Peso Manualmente");
  linha(edIntervaloPosEnvPesoApi = Criar<QLineEdit>(tsService, "edIntervaloPosEnvPesoApi"),
        "Intervalo Pós Envio Peso API");
  linha(edIntervaloVerificaBal = Criar<QLineEdit>(tsService, "edIntervaloVerificaBal"),
        "Intervalo Verifica Comunicação Balança");
  linha(edPerArmzLog = Criar<QLineEdit>(tsService, "edPerArmzLog"), "Período Armazenamento Logs");
  // The empty last row and column 2 take the spare space, keeping fields at the top left.
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(2, 1);
  return tsService;
}

QWidget* TfrmTelaConfig::CriarAbaBalanca() {
  tsBalanca = Criar<QWidget>(nullptr, "tsBalanca");
  auto* pnConfig = Criar<QWidget>(tsBalanca, "pnConfig");
  auto* grade = new QGridLayout(pnConfig);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setHorizontalSpacing(10);
  grade->setVerticalSpacing(1);
  // Two columns of a label above its control, filled row by row in the order of the keys.
  int celula = 0;
  // Cell k goes to row (k/2)*3 and column k%2: label, control, then a 4 px gap. For example, cell
  // 5 takes rows 6 to 8 of column 1.
  auto campo = [&](QWidget* controle, const char* rotulo, QWidget* celulaInteira = nullptr) {
    int linha = (celula / 2) * 3, coluna = celula % 2;
    grade->addWidget(Rotulo(pnConfig, rotulo, controle), linha, coluna);
    grade->addWidget(celulaInteira ? celulaInteira : controle, linha + 1, coluna);
    grade->setRowMinimumHeight(linha + 2, 4);
    ++celula;
  };
  // A checkbox takes one cell in the row a label would use. The four boxes are cells 16 to 19, in
  // rows 24 and 27.
  auto caixa = [&](QCheckBox* c) {
    grade->addWidget(c, (celula / 2) * 3, celula % 2);
    ++celula;
  };
  campo(cmbBalanca = Criar<QComboBox>(pnConfig, "cmbBalanca"), "Modelo");
  cmbPortaSerial =
      Lista(pnConfig, "cmbPortaSerial", {"COM1", "COM2", "COM3", "COM4", "TCP:192.168.0.10:9600"});
  // Editable without insertion: a typed port stays only in the edit text, which LerDaTela and the
  // test panel read.
  cmbPortaSerial->setEditable(true);
  cmbPortaSerial->setInsertPolicy(QComboBox::NoInsert);
  campo(cmbPortaSerial, "Porta Serial", ComBotaoAoLado(cmbPortaSerial, CriarBotaoProcurarPortas()));
  campo(cmbBaudRate = Lista(pnConfig, "cmbBaudRate",
                            {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                             "38400", "56000", "57600"}),
        "Baud rate");
  // Picks the matching item as the starting choice before the file is loaded.
  cmbBaudRate->setCurrentText(QStringLiteral("9600"));
  campo(cmbDataBits = Lista(pnConfig, "cmbDataBits", {"5", "6", "7", "8"}), "Data Bits");
  cmbDataBits->setCurrentText(QStringLiteral("8"));
  campo(cmbParity = Lista(pnConfig, "cmbParity", {"none", "odd", "even", "mark", "space"}),
        "Parity");
  campo(cmbStopBits = Lista(pnConfig, "cmbStopBits", {"s1", "s1,5", "s2", ""}), "Stop Bits");
  campo(cmbHandShaking =
            Lista(pnConfig, "cmbHandShaking", {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}),
        "Handshaking");
  campo(edtTimeOut = Criar<QLineEdit>(pnConfig, "edtTimeOut"), "TimeOut");
  campo(edIdBalanca = Criar<QLineEdit>(pnConfig, "edIdBalanca"), "ID Balança");
  campo(edIntervaloMonit = Criar<QLineEdit>(pnConfig, "edIntervaloMonit"),
        "Intervalo Monitora Balança (ms)");
  campo(edQtdTentaLerPeso = Criar<QLineEdit>(pnConfig, "edQtdTentaLerPeso"),
        "Qtd Tentativas Leitura Erro");
  campo(edIntervaloTentativas = Criar<QLineEdit>(pnConfig, "edIntervaloTentativas"),
        "Intervalo Tentativas (ms)");
  campo(edMargemTolerancia = Criar<QLineEdit>(pnConfig, "edMargemTolerancia"),
        "Margem Tolerâcia Variação Peso");
  campo(edPesoMinimoApi = Criar<QLineEdit>(pnConfig, "edPesoMinimoApi"), "Peso Mínimo Envio API");
  campo(edConsistirZeroMon = Criar<QLineEdit>(pnConfig, "edConsistirZeroMon"),
        "Qtd Consistir Zero (Monitora)");
  edCaracterTerminator = Criar<QLineEdit>(pnConfig, "edCaracterTerminator");
  lbFimDoModelo = Criar<QLabel>(pnConfig, "lbFimDoModelo");
  campo(edCaracterTerminator, "Caracter Terminator",
        ComBotaoAoLado(edCaracterTerminator, lbFimDoModelo));
  caixa(ckbAtivarLog = Caixa(pnConfig, "ckbAtivarLog", "Ativar Log balança"));
  caixa(chbMonitorar = Caixa(pnConfig, "chbMonitorar", "Monitorar a Balança"));
  caixa(cbCompararPesoAnt = Caixa(pnConfig, "cbCompararPesoAnt", "Comparar Peso Anterior"));
  caixa(ckbLeituraRapida = Caixa(pnConfig, "ckbLeituraRapida", "Leitura Rápida"));
  ckbLeituraRapida->setToolTip(
      QStringLiteral("Lê o peso assim que a resposta da balança chega inteira, sem esperar a "
                     "pausa fixa do protocolo. Experimente no Teste da Balança antes de salvar."));
  chbMonitorar->setToolTip(Q(kDica));
  cbCompararPesoAnt->setToolTip(Q(kDica));
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(0, 1);
  grade->setColumnStretch(1, 1);

  // Integer fields accept digits only. The two weight fields accept decimals and are also watched
  // by this window for the focus-out check.
  for (QLineEdit* c :
       {edIntervaloMonit, edQtdTentaLerPeso, edIntervaloTentativas, edtTimeOut, edConsistirZeroMon})
    Filtrar(c, FiltroTeclas::Tipo::Digitos);
  for (QLineEdit* c : {edMargemTolerancia, edPesoMinimoApi}) {
    Filtrar(c, FiltroTeclas::Tipo::Decimal);
    // This filter is installed only on these two fields.
    c->installEventFilter(this);
  }

  pnOpcoes = new TPainelTeste(
      {this, pnConfig, cmbBalanca, cmbPortaSerial, cmbBaudRate, cmbDataBits, cmbParity, cmbStopBits,
       cmbHandShaking, edtTimeOut, chbMonitorar, cbMonBalManuServ, btSearchPorts, ckbLeituraRapida},
      tsBalanca);
  pnOpcoes->setFixedWidth(kLarguraPainelTeste);
  auto* linha = new QHBoxLayout(tsBalanca);
  linha->setContentsMargins(8, 8, 8, 8);
  linha->addWidget(pnConfig, 1);
  linha->addWidget(pnOpcoes);
  return tsBalanca;
}

QToolButton* TfrmTelaConfig::CriarBotaoProcurarPortas() {
  // Created without a parent; ComBotaoAoLado's layout adopts it.
  btSearchPorts = Criar<QToolButton>(nullptr, "btSearchPorts");
  btSearchPorts->setText(QStringLiteral("..."));
  btSearchPorts->setToolTip(QStringLiteral("Procurar Impressoras USB"));
  // A mouse's shortcut beside the list, as small as the list is high: the keyboard goes on from
  // the list to the next field.
  btSearchPorts->setFocusPolicy(Qt::NoFocus);
  return btSearchPorts;
}

QWidget* TfrmTelaConfig::CriarAbaWebhook() {
  tsWebhook = Criar<QWidget>(nullptr, "tsWebhook");
  auto* grade = new QGridLayout(tsWebhook);
  grade->setContentsMargins(8, 8, 8, 8);
  grade->setVerticalSpacing(6);
  auto linha = [&](QLineEdit*& campo, const char* nome, const char* rotulo) {
    campo = Criar<QLineEdit>(tsWebhook, nome);
    int l = grade->rowCount();
    grade->addWidget(Rotulo(tsWebhook, rotulo, campo), l, 0);
    grade->addWidget(campo, l, 1);
  };
  linha(edIdIntegracao, "edIdIntegracao", "ID Integração");
  linha(edUrlWebHook, "edUrlWebHook", "URL Base");
  linha(edEndpointPeso, "edEndpointPeso", "Endpoint para Envio do Peso");
  linha(edEndpointStatus, "edEndpointStatus", "Endpoint para Envio do Status");
  linha(edTokenWebHook, "edTokenWebHook", "Token Autenticação");
  // A secret like the API token and the MQTT password: shown only when asked.
  edTokenWebHook->setEchoMode(QLineEdit::Password);
  // Starts unchecked, matching the Password echo set above.
  auto* mostrar = new QCheckBox(QString::fromUtf8("Mostrar token"), tsWebhook);
  mostrar->setObjectName(QStringLiteral("cbMostrarTokenWebHook"));
  grade->addWidget(mostrar, grade->rowCount(), 1);
  connect(mostrar, &QCheckBox::toggled, this, [this](bool visivel) {
    edTokenWebHook->setEchoMode(visivel ? QLineEdit::Normal : QLineEdit::Password);
  });
  grade->setRowStretch(grade->rowCount(), 1);
  grade->setColumnStretch(1, 1);
  return tsWebhook;
}

QWidget* TfrmTelaConfig::CriarBarraInferior() {
  auto* barra = Criar<QWidget>(this, "pnBarra");
  auto* linha = new QHBoxLayout(barra);
  linha->setContentsMargins(0, 0, 0, 0);
  // What keeps this user from saving, where the buttons are; the room is free when all is well.
  lbAcesso = Criar<QLabel>(barra, "lbAcesso");
  lbAcesso->setWordWrap(true);
  lbAcesso->setStyleSheet(QStringLiteral("color: #a40000;"));
  lbAcesso->hide();
  linha->addStretch(0);
  linha->addWidget(lbAcesso, 1);
  btnSalvarConfig = Criar<QPushButton>(barra, "btnSalvarConfig");
  btnSalvarConfig->setText(QStringLiteral("Salvar Config"));
  btSair = Criar<QPushButton>(barra, "btSair");
  btSair->setText(QStringLiteral("Sair"));
  linha->addWidget(btnSalvarConfig);
  linha->addWidget(btSair);
  connect(btnSalvarConfig, &QPushButton::clicked, this, &TfrmTelaConfig::btnSalvarConfigClick);
  // Closing goes through the test panel's filter, which can put the close off while an exchange is
  // under way.
  connect(btSair, &QPushButton::clicked, this, &QWidget::close);
  return barra;
}

void TfrmTelaConfig::MostrarFimDoModelo() {
  // With no model, or a model without a fixed end, the label is emptied.
  const auto modelo = ModeloDoOrdinal(cmbBalanca->currentIndex());
  const auto fim = modelo ? FimFixoDaResposta(RegistroDoModelo(*modelo)) : std::nullopt;
  if (!fim) {
    lbFimDoModelo->clear();
    lbFimDoModelo->setToolTip({});
    return;
  }
  // Any end other than CR or LF is labeled ETX.
  const char* nome = *fim == CR ? "CR" : *fim == LF ? "LF" : "ETX";
  lbFimDoModelo->setText(
      QStringLiteral("fim #%1 (%2)").arg(static_cast<int>(*fim)).arg(QLatin1String(nome)));
  lbFimDoModelo->setToolTip(
      QStringLiteral("As respostas deste modelo terminam com o caractere #%1: um zero só é "
                     "confirmado (e o \"livre\" enviado) quando a resposta traz o Caracter "
                     "Terminator.")
          .arg(static_cast<int>(*fim)));
}

void TfrmTelaConfig::MostrarAcesso(const AcessoAoConfig& acesso) {
  const QString aviso = Q(acesso.Aviso);
  lbAcesso->setText(aviso);
  // An empty warning hides the label.
  lbAcesso->setVisible(!aviso.isEmpty());
  // A save could not write the file, or would put the defaults shown in place of a file that
  // could not be read.
  btnSalvarConfig->setEnabled(acesso.PodeLer && acesso.PodeGravar);
  btnSalvarConfig->setToolTip(aviso);
}

void TfrmTelaConfig::CentralizarNaTela() {
  // Without a screen the window stays where it was placed.
  if (QScreen* tela = screen())
    move(tela->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmTelaConfig::CarregarConfiguracao() {
  // The loaded configuration is kept so LerDaTela can write back keys that have no control.
  FCarregado = LerConfiguracao(FPArqConfigINI, Programa::Ferramenta);
  const auto& s = FCarregado.Service;
  MostrarInteiro(edPortaServ, s.Porta);
  // The port and access NotificarServico will use come from the file as read, not from the fields,
  // which may change before a save.
  FPortaServRun = s.Porta;
  cbAtivarLogServ->setChecked(s.AtivarLog);
  cbMonBalManuServ->setChecked(s.MonitorarBalancaManual);
  MostrarInteiro(edIntervaloMonitorPesoManual, s.IntervaloLeituraPesoMonitoraManual);
  MostrarInteiro(edIntervaloPosEnvPesoApi, s.IntervaloPosEnvioPesoAPI);
  MostrarInteiro(edIntervaloVerificaBal, s.IntervaloVerificaBalanca);
  MostrarInteiro(edPerArmzLog, s.PeriodoArmazenamentoLog);
  tsSeguranca->Mostrar(s);
  FAcessoServRun = AcessoAoServico::De(s);
  const auto& b = FCarregado.Balanca;
  // Indexes outside a list leave it empty; see SelecionarIndice.
  SelecionarIndice(cmbBalanca, b.Modelo);
  cmbPortaSerial->setEditText(Q(b.Porta));
  SelecionarTexto(cmbBaudRate, b.BaudRate);
  SelecionarTexto(cmbDataBits, b.DataBits);
  SelecionarIndice(cmbParity, b.Parity);
  SelecionarIndice(cmbStopBits, b.StopBits);
  SelecionarIndice(cmbHandShaking, b.HandShake);
  MostrarInteiro(edtTimeOut, b.TimeOutLePeso);
  ckbAtivarLog->setChecked(b.AtivarLogTxt);
  edIdBalanca->setText(Q(b.IdBalanca));
  chbMonitorar->setChecked(b.MonitorarBalanca);
  MostrarInteiro(edIntervaloMonit, b.IntervaloMonitorarMs);
  MostrarInteiro(edQtdTentaLerPeso, b.QtdTentativasLeituraErro);
  MostrarInteiro(edIntervaloTentativas, b.IntervaloTentativasLeitura);
  // Four decimals for the tolerance and three for the minimum, matching the formats ConferirReal
  // suggests.
  MostrarReal(edMargemTolerancia, b.MargemToleranciaPesoKG, 4);
  MostrarReal(edPesoMinimoApi, b.PesoMinimoEnvioKG, 3);
  MostrarInteiro(edConsistirZeroMon, b.QtdConsistirPesoZeroMonitor);
  edCaracterTerminator->setText(Q(b.CaracterTerminator));
  cbCompararPesoAnt->setChecked(b.CompararPesoAnterior);
  ckbLeituraRapida->setChecked(b.LeituraRapida);
  const auto& w = FCarregado.WebHook;
  edIdIntegracao->setText(Q(w.IdIntegracao));
  edUrlWebHook->setText(Q(w.URL));
  edEndpointPeso->setText(Q(w.EndpointEnvioPeso));
  edEndpointStatus->setText(Q(w.EndpointEnvioStatus));
  edTokenWebHook->setText(Q(w.Token));
  tsMqtt->Mostrar(FCarregado.Mqtt);
}

TConfiguracao TfrmTelaConfig::LerDaTela() const {
  // Starting from FCarregado keeps every key without a control exactly as loaded.
  TConfiguracao c = FCarregado;
  auto& s = c.Service;
  // A text field without a number takes the described default, not the file's value; an empty list
  // keeps the file's value.
  s.Porta = InteiroOu(edPortaServ, PadraoDe(&TConfigService::Porta));
  s.AtivarLog = cbAtivarLogServ->isChecked();
  s.MonitorarBalancaManual = cbMonBalManuServ->isChecked();
  s.IntervaloLeituraPesoMonitoraManual = InteiroOu(
      edIntervaloMonitorPesoManual, PadraoDe(&TConfigService::IntervaloLeituraPesoMonitoraManual));
  s.IntervaloPosEnvioPesoAPI =
      InteiroOu(edIntervaloPosEnvPesoApi, PadraoDe(&TConfigService::IntervaloPosEnvioPesoAPI));
  s.IntervaloVerificaBalanca =
      InteiroOu(edIntervaloVerificaBal, PadraoDe(&TConfigService::IntervaloVerificaBalanca));
  s.PeriodoArmazenamentoLog =
      InteiroOu(edPerArmzLog, PadraoDe(&TConfigService::PeriodoArmazenamentoLog));
  tsSeguranca->Preencher(s);
  auto& b = c.Balanca;
  b.Modelo = IndiceOu(cmbBalanca, b.Modelo);
  // The edit text is read, so a typed port that is not an item is saved.
  b.Porta = cmbPortaSerial->currentText().toStdString();
  b.BaudRate = NumeroDoItemOu(cmbBaudRate, b.BaudRate, PadraoDe(&TConfigBalanca::BaudRate));
  b.DataBits = NumeroDoItemOu(cmbDataBits, b.DataBits, PadraoDe(&TConfigBalanca::DataBits));
  b.Parity = IndiceOu(cmbParity, b.Parity);
  b.StopBits = IndiceOu(cmbStopBits, b.StopBits);
  b.HandShake = IndiceOu(cmbHandShaking, b.HandShake);
  b.AtivarLogTxt = ckbAtivarLog->isChecked();
  b.MonitorarBalanca = chbMonitorar->isChecked();
  b.IdBalanca = Texto(edIdBalanca);
  b.IntervaloMonitorarMs =
      InteiroOu(edIntervaloMonit, PadraoDe(&TConfigBalanca::IntervaloMonitorarMs));
  b.QtdTentativasLeituraErro =
      InteiroOu(edQtdTentaLerPeso, PadraoDe(&TConfigBalanca::QtdTentativasLeituraErro));
  b.IntervaloTentativasLeitura =
      InteiroOu(edIntervaloTentativas, PadraoDe(&TConfigBalanca::IntervaloTentativasLeitura));
  b.MargemToleranciaPesoKG =
      RealOu(edMargemTolerancia, PadraoDe(&TConfigBalanca::MargemToleranciaPesoKG));
  b.PesoMinimoEnvioKG = RealOu(edPesoMinimoApi, PadraoDe(&TConfigBalanca::PesoMinimoEnvioKG));
  b.CompararPesoAnterior = cbCompararPesoAnt->isChecked();
  b.TimeOutLePeso = InteiroOu(edtTimeOut, PadraoDe(&TConfigBalanca::TimeOutLePeso));
  b.QtdConsistirPesoZeroMonitor =
      InteiroOu(edConsistirZeroMon, PadraoDe(&TConfigBalanca::QtdConsistirPesoZeroMonitor));
  b.CaracterTerminator = Texto(edCaracterTerminator);
  b.LeituraRapida = ckbLeituraRapida->isChecked();
  auto& w = c.WebHook;
  w.IdIntegracao = Texto(edIdIntegracao);
  w.URL = Texto(edUrlWebHook);
  w.Token = Texto(edTokenWebHook);
  w.EndpointEnvioPeso = Texto(edEndpointPeso);
  w.EndpointEnvioStatus = Texto(edEndpointStatus);
  tsMqtt->Preencher(c.Mqtt);
  return c;
}

bool TfrmTelaConfig::ValidarConfiguracao() {
  // Passes whether an item past the first model is chosen, together with the monitoring boxes and
  // the webhook URL and endpoint.
  std::string achados =
      AchadosValidacao({cmbBalanca->currentIndex() > 0, cbMonBalManuServ->isChecked(),
                        Texto(edUrlWebHook), Texto(edEndpointPeso), chbMonitorar->isChecked()});
  if (achados.empty()) return true;
  // No is the default button; only Yes lets the save go on.
  auto resposta = QMessageBox::warning(this, windowTitle(), ParaExibir(PerguntaValidacao(achados)),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return resposta != QMessageBox::No;
}

void TfrmTelaConfig::btnSalvarConfigClick() {
  // A click straight from a weight field holding no number: its check speaks first, and the
  // save waits for the operator to fix the field.
  if (FCampoAConferir && !RealValido(FCampoAConferir)) return;
  // Validation comes before writing, and a failed write skips the notification.
  if (!ValidarConfiguracao() || !GravarArquivo()) return;
  Informar(NotificarServico() ? kSalvoEAtualizado : kSalvoSemServico);
}

bool TfrmTelaConfig::GravarArquivo() {
  try {
    GravarConfiguracao(FPArqConfigINI, LerDaTela());
    return true;
  } catch (const std::exception& erro) {
    // Any std::exception from the writer is shown with the file's path, and the notification is
    // skipped.
    Informar("Não foi possível gravar " + FPArqConfigINI.string() + ":\r\n" + erro.what(), true);
    return false;
  }
}

bool TfrmTelaConfig::NotificarServico() {
  QNetworkAccessManager cliente;
  // The service runs on this machine: a proxy from the environment must not carry the call.
  cliente.setProxy(QNetworkProxy::NoProxy);
  // Uses the port and access recorded at load or after the last confirmed notice, because the
  // service still runs with them until it rereads the file.
  QNetworkRequest pedido = PedidoParamUpdate(FAcessoServRun, FPortaServRun);
  pedido.setTransferTimeout(kTempoLimiteNotificacaoMs);
  QNetworkReply* resposta = cliente.get(pedido);
  ConfiarNoCertificadoDoServico(resposta, FAcessoServRun);
  QEventLoop espera;
  QTimer limite;
  limite.setSingleShot(true);
  connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
  // When the timer fires, abort ends the reply, which emits finished and leaves the loop.
  connect(&limite, &QTimer::timeout, resposta, &QNetworkReply::abort);
  limite.start(kTempoLimiteNotificacaoMs);
  // The window waits for the answer as one step: no click reaches it meanwhile.
  if (!resposta->isFinished()) espera.exec(QEventLoop::ExcludeUserInputEvents);
  // An aborted or failed call has no HTTP status and reads as 0, which is not confirmed.
  int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool confirmado = resposta->error() == QNetworkReply::NoError && status >= 200 && status < 300;
  resposta->deleteLater();
  if (!confirmado) return false;
  auto porta = LerInteiro(Texto(edPortaServ));
  // A port field without a number keeps the old port and access, and the save is reported as not
  // reaching the service.
  if (!porta) return false;
  FPortaServRun = *porta;
  // The service now runs with the saved settings, so the next save reaches it on these.
  FAcessoServRun = AcessoAoServico::De(LerDaTela().Service);
  return true;
}

bool TfrmTelaConfig::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::FocusOut) {
    // Only the operator's own moves are checked: a dialog taking the focus, or the check
    // putting it back, must not start another check.
    auto razao = static_cast<QFocusEvent*>(evento)->reason();
    bool doOperador = razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason ||
                      razao == Qt::MouseFocusReason || razao == Qt::ShortcutFocusReason;
    auto* campo = qobject_cast<QLineEdit*>(alvo);
    if (doOperador && campo && !FConferindo) {
      const char* formato = campo == edMargemTolerancia ? "(0,0000)" : "(0,000)";
      // The field is recorded at once, so a save click handled before the timer sees the pending
      // check.
      FCampoAConferir = campo;
      // Deferred so the focus change finishes before a message box opens.
      QTimer::singleShot(0, this, [this, campo, formato] { ConferirReal(campo, formato); });
    }
  }
  return QWidget::eventFilter(alvo, evento);
}

void TfrmTelaConfig::ConferirReal(QLineEdit* campo, const char* formato) {
  FCampoAConferir = nullptr;
  // FConferindo blocks a second check while the message box is up.
  if (FConferindo || RealValido(campo)) return;
  FConferindo = true;
  QMessageBox::warning(
      this, windowTitle(),
      ParaExibir("Valor Inválido: " + Texto(campo) + "! Tente este formato " + formato));
  pcAbas->setCurrentWidget(tsBalanca);
  // OtherFocusReason is not one of the operator's reasons, so this refocus starts no new check.
  campo->setFocus(Qt::OtherFocusReason);
  FConferindo = false;
}

void TfrmTelaConfig::MostrarReal(QLineEdit* campo, double valor, int decimais) {
  campo->setText(Q(FormatarNumero(valor, decimais, RegionalAtual(), false)));
}

void TfrmTelaConfig::Informar(const std::string& texto, bool erro) {
  // Modal box: Critical for errors, Information otherwise, with the window's title.
  QMessageBox caixa(erro ? QMessageBox::Critical : QMessageBox::Information, windowTitle(),
                    ParaExibir(texto), QMessageBox::Ok, this);
  caixa.exec();
}

}  // namespace tarvex
