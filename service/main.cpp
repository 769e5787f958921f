/*
 * Entry point of the scale service. It parses the command line, then either installs or removes
 * the systemd unit and exits with that result. Otherwise it sets the locale, caps the malloc
 * arenas, raises the open-file limit and runs the service in the foreground until it ends.
 */
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/executavel.h"
#include "base/regional.h"
#include "service/estado.h"
#include "service/host.h"
#include "service/inicializar.h"
#include "service/servidor_http.h"

namespace {

void MostrarAjuda() {
  std::puts(
      "Uso: ServiceTarvex [--dir PASTA] [--nome NOME] [INSTALL | UNINSTALL] [SILENT]\n"
      "\n"
      "Liga uma balança ao resto do sistema: lê o peso pela porta serial ou TCP,\n"
      "serve-o por uma API HTTP e envia pesos e estados a um webhook.\n"
      "\n"
      "  --dir PASTA   pasta de config.ini e de Logs (por omissão, a do executável)\n"
      "  --nome NOME   nome com que o serviço se identifica (por omissão, TarvexService)\n"
      "  INSTALL       instala o serviço systemd TarvexService.service e o inicia\n"
      "  UNINSTALL     para, desabilita e remove o serviço systemd\n"
      "  SILENT        sem mensagens na instalação e na remoção\n"
      "  --help        mostra esta ajuda\n"
      "  --version     mostra a versão\n"
      "\n"
      "Sem INSTALL nem UNINSTALL, o serviço corre em primeiro plano até SIGTERM ou\n"
      "SIGINT; SIGUSR1 pausa os monitores e SIGUSR2 os retoma.");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvex;
  enum class Acao { Executar, Instalar, Desinstalar } acao = Acao::Executar;
  OpcoesHost opcoes;
  // Arguments are handled left to right. --help and --version end the program with status 0 as
  // soon as they are met, even after other options.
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
    // A trailing "--dir" or "--nome" with no value falls through to the unknown-option branch and
    // exits with 2.
    if (arg == "--dir" && i + 1 < argc) {
      DirConfigurado = argv[++i];
      // The install options get the absolute form, resolved against the current directory.
      // DirConfigurado keeps the text as given.
      opcoes.pasta = std::filesystem::absolute(DirConfigurado).string();
    } else if (arg == "--nome" && i + 1 < argc) {
      NomeServico = argv[++i];
    } else if (arg == "INSTALL") {
      acao = Acao::Instalar;
    } else if (arg == "UNINSTALL") {
      acao = Acao::Desinstalar;
    } else if (arg == "SILENT") {
      opcoes.silencioso = true;
    } else {
      std::fprintf(stderr, "ServiceTarvex: opção desconhecida: %s (veja --help)\n", argv[i]);
      return 2;
    }
  }
  // The executable path is resolved once all options are known; install and uninstall both receive
  // it.
  opcoes.executavel = CaminhoExecutavel(argv[0]).string();
  switch (acao) {
    case Acao::Instalar:
      return InstalarServico(opcoes);
    case Acao::Desinstalar:
      return DesinstalarServico(opcoes);
    case Acao::Executar:
      break;
  }
  // Only the running service sets the locale, limits arenas and raises the file limit; INSTALL and
  // UNINSTALL have already returned above.
  DefinirRegional(LerRegionalDoSistema());
  // Two malloc arenas serve the few threads there are; one per thread would keep what each
  // thread ever held at once (a burst of connections, a worker's request) for good.
  mallopt(M_ARENA_MAX, 2);
  ElevarLimiteDeArquivos();
  return ExecutarServico();
}
