/*
 * Lists the scale-service instances, one subfolder each, under a root folder that an environment
 * variable can override. It reads each instance's config.ini when permissions allow and lets the
 * user pick one in a dialog. AvaliarAcesso decides whether a folder and its config.ini can be read
 * and saved. When they cannot, it writes a warning naming who could, taken from the permission
 * bits. TfrmInstancias shows one row per instance and sends one "/test" GET per readable instance
 * that has a port. It fills the Serviço column as each reply finishes, and Escolhida returns the
 * picked instance only after the dialog is accepted.
 */
#include "configtool/instancias.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

#include "base/configuracao.h"
#include "scale/modelos.h"

namespace tarvex {
namespace {

// Column indices in the same order as the header labels set in the constructor.
enum Coluna { colNome, colPorta, colModelo, colIdBalanca, colServico };

QString Q(const std::string& texto) {
  return QString::fromStdString(texto);
}

// Without a trailing separator, so that a folder given as "balanca1/" is named too.
QFileInfo Info(const std::filesystem::path& caminho) {
  return QFileInfo(QDir::cleanPath(Q(caminho.string())));
}

// Falls back to the numeric id when no name is known; owner 1001 without a name becomes "1001".
std::string Nomear(const QString& nome, uint id) {
  return nome.isEmpty() ? std::to_string(id) : nome.toStdString();
}

// Who may do what needs `doDono` or `doGrupo` on a file or folder: "root (sudo Ordivo), o usuário
// tarvex ou o grupo tarvex".
std::string QuemPode(const QFileInfo& pasta, QFile::Permissions doDono,
                     QFile::Permissions doGrupo) {
  // root is always listed first. The owner is added only when it is not root (id 0) and holds
  // every bit of `doDono`; the group is added when it holds every bit of `doGrupo`.
  std::vector<std::string> quem{"root (sudo Ordivo)"};
  const auto modo = pasta.permissions();
  if (pasta.ownerId() != 0 && (modo & doDono) == doDono)
    quem.push_back("o usuário " + Nomear(pasta.owner(), pasta.ownerId()));
  if ((modo & doGrupo) == doGrupo)
    quem.push_back("o grupo " + Nomear(pasta.group(), pasta.groupId()));
  // Joins with ", " and puts " ou " before the last entry: one entry is "A", two give "A ou B",
  // three give "A, B ou C".
  std::string texto = quem.front();
  for (std::size_t i = 1; i < quem.size(); ++i)
    texto += (i + 1 == quem.size() ? " ou " : ", ") + quem[i];
  return texto;
}

// A file is reached through its folder, a folder is listed, a save replaces the file in its
// folder.
std::string QuemPodeEntrar(const QFileInfo& pasta) {
  return QuemPode(pasta, QFile::ExeOwner, QFile::ExeGroup);
}

std::string QuemPodeListar(const QFileInfo& pasta) {
  return QuemPode(pasta, QFile::ReadOwner | QFile::ExeOwner, QFile::ReadGroup | QFile::ExeGroup);
}

std::string QuemPodeGravar(const QFileInfo& pasta) {
  return QuemPode(pasta, QFile::WriteOwner | QFile::ExeOwner, QFile::WriteGroup | QFile::ExeGroup);
}

// An ordinal outside the model list is shown as its number; for example, 7 becomes "7" when there
// are fewer models.
std::string NomeDoModelo(int ordinal) {
  const auto modelos = ModelosBalanca();
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= modelos.size())
    return std::to_string(ordinal);
  return std::string(modelos[static_cast<std::size_t>(ordinal)].nome);
}

// The config is read only when PodeLer holds. Otherwise Porta, Modelo, IdBalanca and Servico stay
// as Instancia starts them, and the row shows only the name.
Instancia LerInstancia(const QFileInfo& pasta) {
  Instancia instancia;
  instancia.Nome = pasta.fileName().toStdString();
  instancia.Pasta = pasta.absoluteFilePath().toStdString();
  instancia.Acesso = AvaliarAcesso(instancia.Pasta);
  if (!instancia.Acesso.PodeLer) return instancia;
  const TConfiguracao config =
      LerConfiguracao(instancia.Pasta / "config.ini", Programa::Ferramenta);
  instancia.Porta = config.Service.Porta;
  instancia.Modelo = NomeDoModelo(config.Balanca.Modelo);
  instancia.IdBalanca = config.Balanca.IdBalanca;
  instancia.Servico = AcessoAoServico::De(config.Service);
  return instancia;
}

}  // namespace

std::filesystem::path RaizDasInstancias() {
  const char* outra = std::getenv(kVariavelRaizDasInstancias);
  // An empty variable counts as unset, and the default root is used.
  return outra && *outra ? std::filesystem::path(outra) : std::filesystem::path(kRaizDasInstancias);
}

std::string TituloDaJanela(const std::filesystem::path& pastaConfig) {
  const QFileInfo pasta = Info(pastaConfig);
  const QFileInfo raiz = Info(RaizDasInstancias());
  // The title names the instance only when the config folder sits directly inside an existing
  // root. "<raiz>/balanca1" gives "Ordivo - balanca1"; any other folder gives just "Ordivo".
  if (raiz.exists() && pasta.absolutePath() == raiz.absoluteFilePath() &&
      !pasta.fileName().isEmpty())
    return "Ordivo - " + pasta.fileName().toStdString();
  return "Ordivo";
}

AcessoAoConfig AvaliarAcesso(const std::filesystem::path& pastaConfig) {
  AcessoAoConfig acesso;
  const QFileInfo pasta = Info(pastaConfig);
  const QFileInfo arquivo = Info(pastaConfig / "config.ini");
  const std::string caminho = arquivo.absoluteFilePath().toStdString();
  // The checks run in order: folder exists, file readable, folder writable, owner write bit on the
  // file. Each of the first three returns at its first failure with its own warning.
  if (!pasta.isDir()) {
    acesso.PodeGravar = false;
    acesso.Aviso = "A pasta " + pasta.absoluteFilePath().toStdString() +
                   " não existe: o config.ini não pode ser salvo nela.";
    return acesso;
  }
  // A file this user cannot read, or a folder it cannot enter, which hides the file: what the
  // window would show are defaults.
  const bool entra = pasta.isExecutable();
  // A missing file counts as readable: the window shows defaults, and a save creates the file.
  acesso.PodeLer = entra && (!arquivo.exists() || arquivo.isReadable());
  if (!acesso.PodeLer) {
    acesso.PodeGravar = false;
    acesso.Aviso =
        "Sem permissão para ler " + caminho +
        ": os valores mostrados são os padrões, não os do arquivo. Podem abri-lo: " +
        (entra ? QuemPode(arquivo, QFile::ReadOwner, QFile::ReadGroup) : QuemPodeEntrar(pasta)) +
        ".";
    return acesso;
  }
  // A save writes a new file beside the old one and puts it in its place: it needs the folder.
  if (!pasta.isWritable()) {
    acesso.PodeGravar = false;
    acesso.Aviso =
        "Sem permissão para salvar " + caminho + ". Podem salvá-lo: " + QuemPodeGravar(pasta) + ".";
    return acesso;
  }
  // A file without its owner's write bit is kept as it is, whoever saves.
  if (arquivo.exists() && !(arquivo.permissions() & QFile::WriteOwner)) {
    // PodeLer stays true, so the values are still shown; only saving is refused.
    acesso.PodeGravar = false;
    acesso.Aviso = "O arquivo " + caminho +
                   " é somente leitura: para salvá-lo, dê escrita ao seu dono (chmod u+w).";
  }
  return acesso;
}

InstanciasDaMaquina ListarInstancias(const std::filesystem::path& raiz) {
  InstanciasDaMaquina lista;
  lista.Raiz = raiz;
  const QFileInfo info = Info(raiz);
  // A missing root gives an empty list with no warning. An unreadable root gives an empty list
  // with a warning.
  lista.RaizExiste = info.isDir();
  if (!lista.RaizExiste) return lista;
  if (!info.isReadable() || !info.isExecutable()) {
    lista.Aviso = "Sem permissão para ver as balanças de " + info.absoluteFilePath().toStdString() +
                  ". Podem vê-las: " + QuemPodeListar(info) + ".";
    return lista;
  }
  // Every subfolder becomes an instance, in name order, whether or not it holds a config.ini.
  for (const QFileInfo& pasta :
       QDir(info.absoluteFilePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    lista.Instancias.push_back(LerInstancia(pasta));
  return lista;
}

TfrmInstancias::TfrmInstancias(InstanciasDaMaquina instancias, QWidget* pai)
    : QDialog(pai), FInstancias(std::move(instancias)), FCliente(new QNetworkAccessManager(this)) {
  setObjectName(QStringLiteral("frmInstancias"));
  setWindowTitle(QString::fromUtf8("Ordivo - Balanças"));
  // The services run on this machine: a proxy from the environment must not carry the calls.
  FCliente->setProxy(QNetworkProxy::NoProxy);

  auto* titulo = new QLabel(
      QString::fromUtf8("Escolha a balança a configurar (o serviço tarvex@NOME):"), this);
  titulo->setToolTip(Info(FInstancias.Raiz).absoluteFilePath());
  lvInstancias = new QTreeWidget(this);
  lvInstancias->setObjectName(QStringLiteral("lvInstancias"));
  lvInstancias->setRootIsDecorated(false);
  lvInstancias->setAllColumnsShowFocus(true);
  lvInstancias->setHeaderLabels({QString::fromUtf8("Instância"), QString::fromUtf8("Porta"),
                                 QString::fromUtf8("Modelo"), QString::fromUtf8("ID Balança"),
                                 QString::fromUtf8("Serviço")});
  titulo->setBuddy(lvInstancias);
  for (const Instancia& i : FInstancias.Instancias) {
    auto* linha = new QTreeWidgetItem(lvInstancias);
    linha->setText(colNome, Q(i.Nome));
    // Rows that cannot be read keep only the name; the tooltip shows the full folder path in every
    // case.
    if (i.Acesso.PodeLer) {
      linha->setText(colPorta, QString::number(i.Porta));
      linha->setText(colModelo, Q(i.Modelo));
      linha->setText(colIdBalanca, Q(i.IdBalanca));
    }
    linha->setToolTip(colNome, Q(i.Pasta.string()));
  }
  // The Serviço column is left out because its text arrives later, from the replies.
  for (int c = colNome; c < colServico; ++c) lvInstancias->resizeColumnToContents(c);

  lbAviso = new QLabel(this);
  lbAviso->setObjectName(QStringLiteral("lbAviso"));
  lbAviso->setWordWrap(true);
  lbAviso->setStyleSheet(QStringLiteral("color: #a40000;"));

  btAbrir = new QPushButton(QStringLiteral("Abrir"), this);
  btAbrir->setObjectName(QStringLiteral("btAbrir"));
  btAbrir->setDefault(true);
  btSair = new QPushButton(QStringLiteral("Sair"), this);
  btSair->setObjectName(QStringLiteral("btSair"));
  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  botoes->addWidget(btAbrir);
  botoes->addWidget(btSair);
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(titulo);
  raiz->addWidget(lvInstancias, 1);
  raiz->addWidget(lbAviso);
  raiz->addLayout(botoes);
  resize(617, 300);

  connect(btAbrir, &QPushButton::clicked, this, &TfrmInstancias::Abrir);
  connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvInstancias, &QTreeWidget::itemActivated, this, &TfrmInstancias::Abrir);
  connect(lvInstancias, &QTreeWidget::currentItemChanged, this, &TfrmInstancias::MostrarAviso);
  // The first row is made current, which fires currentItemChanged. MostrarAviso is also called
  // directly, for an empty list where no signal fires: then the root's warning shows and Abrir
  // stays disabled.
  if (lvInstancias->topLevelItemCount() > 0)
    lvInstancias->setCurrentItem(lvInstancias->topLevelItem(0));
  MostrarAviso();
  // Run after the rows exist, because MostrarServico writes into topLevelItem(linha), and row
  // `linha` matches instance `linha`.
  VerificarServicos();
}

TfrmInstancias::~TfrmInstancias() {
  // The answers still on their way must not reach a list that is going.
  for (QNetworkReply* resposta : FCliente->findChildren<QNetworkReply*>()) resposta->disconnect();
}

// Returns nullptr when the dialog was rejected or nothing was picked. The pointer points into
// FInstancias, so it is valid only while the dialog lives.
const Instancia* TfrmInstancias::Escolhida() const {
  if (result() != QDialog::Accepted || FEscolhida < 0) return nullptr;
  return &FInstancias.Instancias[static_cast<std::size_t>(FEscolhida)];
}

void TfrmInstancias::VerificarServicos() {
  for (int linha = 0; linha < static_cast<int>(FInstancias.Instancias.size()); ++linha) {
    const Instancia& instancia = FInstancias.Instancias[static_cast<std::size_t>(linha)];
    if (!instancia.Acesso.PodeLer) {
      MostrarServico(linha, kServicoSemAcesso);
      continue;
    }
    if (instancia.Porta <= 0) {
      MostrarServico(linha, kServicoSemPorta);
      continue;
    }
    QNetworkRequest pedido =
        PedidoAoServico(instancia.Servico, instancia.Porta, QStringLiteral("/test"));
    // A port that never answers ends at the timeout with a finished reply that has no status, so
    // it shows as stopped.
    pedido.setTransferTimeout(kTempoLimiteVerificacaoMs);
    QNetworkReply* resposta = FCliente->get(pedido);
    ConfiarNoCertificadoDoServico(resposta, instancia.Servico);
    ++FPendentes;
    MostrarServico(linha, kServicoVerificando);
    connect(resposta, &QNetworkReply::finished, this, [this, resposta, linha] {
      // Any HTTP answer, a refusal of the token included, is the service listening.
      const bool respondeu =
          resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
      // deleteLater, because this code runs inside the reply's own signal.
      resposta->deleteLater();
      --FPendentes;
      MostrarServico(linha, respondeu ? kServicoAtivo : kServicoParado);
    });
  }
}

void TfrmInstancias::MostrarServico(int linha, const char* estado) {
  lvInstancias->topLevelItem(linha)->setText(colServico, QString::fromUtf8(estado));
}

void TfrmInstancias::MostrarAviso() {
  // The current row's warning replaces the root's warning; with no current row the root's warning
  // shows. The label is hidden when the warning is empty, and Abrir is enabled only while a row is
  // current.
  std::string aviso = FInstancias.Aviso;
  const int linha = lvInstancias->indexOfTopLevelItem(lvInstancias->currentItem());
  if (linha >= 0) aviso = FInstancias.Instancias[static_cast<std::size_t>(linha)].Acesso.Aviso;
  lbAviso->setText(Q(aviso));
  lbAviso->setVisible(!aviso.empty());
  btAbrir->setEnabled(linha >= 0);
}

void TfrmInstancias::Abrir() {
  // Reached from the button and from item activation (double click or Enter); the dialog is
  // accepted only with a current row.
  FEscolhida = lvInstancias->indexOfTopLevelItem(lvInstancias->currentItem());
  if (FEscolhida >= 0) accept();
}

}  // namespace tarvex
