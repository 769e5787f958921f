#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/executavel.h"
#include "base/regional.h"
#include "configtool/aparencia.h"
#include "configtool/instancias.h"
#include "configtool/tela_config.h"

namespace {

void MostrarAjuda() {
  std::puts(
      "Uso: Ordivo [--dir PASTA]\n"
      "\n"
      "Edita o config.ini do ServiceTarvex e pede ao serviço que o releia.\n"
      "Sem --dir, numa máquina com instâncias em /var/lib/tarvex (TARVEX_INSTANCIAS\n"
      "nomeia outra pasta), oferece as balanças dessas instâncias.\n"
      "\n"
      "  --dir PASTA   pasta do config.ini (sem instâncias, por omissão a do executável)\n"
      "  --help        mostra esta ajuda\n"
      "  --version     mostra a versão");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvex;
  std::filesystem::path pasta = CaminhoExecutavel(argv[0]).parent_path();
  bool pastaDada = false;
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
      pastaDada = true;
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
  if (!pastaDada) {
    // On a machine with instances, the executable's folder is no scale's: the operator chooses.
    InstanciasDaMaquina instancias = ListarInstancias(RaizDasInstancias());
    if (instancias.Oferecer()) {
      TfrmInstancias seletor(std::move(instancias));
      if (seletor.exec() != QDialog::Accepted || !seletor.Escolhida()) return 0;
      pasta = seletor.Escolhida()->Pasta;
    }
  }
  TfrmTelaConfig janela(pasta);
  janela.show();
  return QApplication::exec();
}
