#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/executavel.h"
#include "base/regional.h"
#include "configtool/aparencia.h"
#include "configtool/tela_config.h"

namespace {

void MostrarAjuda() {
  std::puts(
      "Uso: Ordivo [--dir PASTA]\n"
      "\n"
      "Edita o config.ini do ServiceTarvex e pede ao serviço que o releia.\n"
      "\n"
      "  --dir PASTA   pasta do config.ini (por omissão, a do executável)\n"
      "  --help        mostra esta ajuda\n"
      "  --version     mostra a versão");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvex;
  std::filesystem::path pasta = CaminhoExecutavel(argv[0]).parent_path();
  // The options are read before Qt starts, so --help and --version need no display.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      MostrarAjuda();
      return 0;
    }
    if (arg == "--version") {
      std::printf("Ordivo %s\n", TARVEX_VERSAO);
      return 0;
    }
    if (arg == "--dir" && i + 1 < argc) {
      pasta = std::filesystem::absolute(argv[++i]);
    } else {
      std::fprintf(stderr, "Ordivo: opção desconhecida: %s (veja --help)\n", argv[i]);
      return 2;
    }
  }
  QApplication aplicacao(argc, argv);
  // Qt's start-up set the whole process locale; the separators are taken from it once and
  // the numeric locale goes back to "C", as in the service.
  DefinirRegional(LerRegionalDoSistema());
  AplicarAparencia(aplicacao);
  TfrmTelaConfig janela(pasta);
  janela.show();
  return QApplication::exec();
}
