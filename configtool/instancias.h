#pragma once

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "configtool/aba_seguranca.h"

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QTreeWidget;

// The scales of this machine: the packaged service runs one instance per scale (`tarvex@NAME`),
// each with its config.ini in a folder of its own under one root.
namespace tarvex {

inline constexpr const char* kRaizDasInstancias = "/var/lib/tarvex";
// Names another root: a second installation, or the tests' own folders.
inline constexpr const char* kVariavelRaizDasInstancias = "TARVEX_INSTANCIAS";

std::filesystem::path RaizDasInstancias();

// "Ordivo", or "Ordivo - NAME" for the folder of an instance.
std::string TituloDaJanela(const std::filesystem::path& pastaConfig);

// What this user may do with the config.ini of a folder; `Aviso` says why not, and who may.
struct AcessoAoConfig {
  bool PodeLer = true;
  bool PodeGravar = true;
  std::string Aviso;
};
AcessoAoConfig AvaliarAcesso(const std::filesystem::path& pastaConfig);

struct Instancia {
  std::string Nome;
  std::filesystem::path Pasta;
  AcessoAoConfig Acesso;
  // From its config.ini, when readable.
  int Porta = 0;
  std::string Modelo;
  std::string IdBalanca;
  AcessoAoServico Servico;
};

struct InstanciasDaMaquina {
  std::filesystem::path Raiz;
  bool RaizExiste = false;
  std::vector<Instancia> Instancias;  // by name
  // The root exists but this user cannot list it.
  std::string Aviso;

  // Whether there is something to choose from, or a reason to tell why not.
  bool Oferecer() const { return !Instancias.empty() || !Aviso.empty(); }
};
InstanciasDaMaquina ListarInstancias(const std::filesystem::path& raiz);

// The texts of the picker's "Serviço" column.
inline constexpr const char* kServicoVerificando = "verificando...";
inline constexpr const char* kServicoAtivo = "em execução";
inline constexpr const char* kServicoParado = "parado";
inline constexpr const char* kServicoSemPorta = "sem porta HTTP";
inline constexpr const char* kServicoSemAcesso = "sem acesso";

// How long the picker waits for an instance's service to answer.
inline constexpr int kTempoLimiteVerificacaoMs = 2000;

// The picker shown when Ordivo starts without a folder on a machine with instances. Whether each
// instance's service runs is asked of the service itself, on its port, without holding up the
// window.
class TfrmInstancias : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInstancias(InstanciasDaMaquina instancias, QWidget* pai = nullptr);
  ~TfrmInstancias() override;

  // The chosen instance once accepted; nullptr otherwise.
  const Instancia* Escolhida() const;
  // Whether every instance's "Serviço" column holds its answer.
  bool Verificado() const { return FPendentes == 0; }

 private:
  void VerificarServicos();
  void MostrarServico(int linha, const char* estado);
  void MostrarAviso();
  void Abrir();

  InstanciasDaMaquina FInstancias;
  QNetworkAccessManager* FCliente = nullptr;
  int FPendentes = 0;
  int FEscolhida = -1;

  QTreeWidget* lvInstancias = nullptr;
  QLabel* lbAviso = nullptr;
  QPushButton* btAbrir = nullptr;
  QPushButton* btSair = nullptr;
};

}  // namespace tarvex
