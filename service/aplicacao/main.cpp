/*
 * Reads the command line, then either runs one installer action (install, uninstall, first config,
 * open page) and exits with its code, or runs the service itself.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/executavel.h"
#include "base/regional.h"
#include "service/aplicacao/host.h"
#include "service/aplicacao/inicializar.h"
#include "service/aplicacao/instalador.h"
#include "service/http/servidor_http.h"
#include "service/nucleo/textos.h"

int main(int argc, char** argv) {
  using namespace tarvex;
  enum class Acao { Executar, Instalar, Desinstalar, ConfigInicial, Abrir } acao = Acao::Executar;
  ServicoTarvex servico;
  ContextoServico& contexto = servico.Contexto();
  OpcoesHost opcoes;
  ConfigInicial configInicial;
  std::string pagina;
  // Options are read left to right. --help and --version return at once, even after other options.
  // When --dir, --nome or ABRIR has no usable next argument, it falls through to the
  // unknown-option error with exit code 2.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      MostrarAjuda();
      return 0;
    }
    if (arg == "--version") {
      std::printf("ServiceTarvex %s\n", VersaoExecutavel().c_str());
      return 0;
    }
    if (arg == "--dir" && i + 1 < argc) {
      contexto.DirConfigurado = argv[++i];
      // Made absolute now, against the current directory.
      opcoes.pasta = std::filesystem::absolute(contexto.DirConfigurado).string();
    } else if (arg == "--nome" && i + 1 < argc) {
      contexto.NomeServico = argv[++i];
    } else if (arg == "INSTALL") {
      acao = Acao::Instalar;
    } else if (arg == "UNINSTALL") {
      acao = Acao::Desinstalar;
    } else if (arg == "SILENT") {
      opcoes.silencioso = true;
    } else if (arg == "CONFIGINICIAL") {
      acao = Acao::ConfigInicial;
    } else if (acao == Acao::ConfigInicial && LerPropriedadeInstalador(arg, configInicial)) {
      continue;
    } else if (arg == "ABRIR" && i + 1 < argc && argv[i + 1][0] == '/') {
      acao = Acao::Abrir;
      pagina = argv[++i];
    } else {
      std::fprintf(stderr, "ServiceTarvex: opção desconhecida: %s (veja --help)\n", argv[i]);
      return 2;
    }
  }
  opcoes.executavel = CaminhoExecutavel(argv[0]).string();
  switch (acao) {
    case Acao::Instalar:
      return InstalarServico(opcoes);
    case Acao::Desinstalar:
      return DesinstalarServico(opcoes);
    case Acao::ConfigInicial:
      return CriarConfigInicial(PastaDoServico(contexto.DirConfigurado), configInicial);
    case Acao::Abrir:
      return AbrirPagina(PastaDoServico(contexto.DirConfigurado), pagina);
    case Acao::Executar:
      break;
  }
  // Regional settings and process setup apply only to running the service; every other action has
  // returned before this point.
  DefinirRegional(LerRegionalDoSistema());
  PrepararProcesso();
  return ExecutarServico(servico);
}
