// Runs one group of the tool's tests (all of them when none is named) on Qt's offscreen
// platform, with the look of the real program.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "configtool/aparencia.h"
#include "tests/configtool/apoio_tela.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  tarvex::AplicarAparencia(aplicacao);
  std::string grupo = argc > 1 ? argv[1] : "";
  std::vector<char*> argumentos{argv[0]};
  for (int i = 2; i < argc; ++i) argumentos.push_back(argv[i]);
  int falhas = 0;
  bool achou = false;
  for (const auto& [nome, criar] : tarvex::teste::GruposDeTeste()) {
    if (!grupo.empty() && grupo != nome) continue;
    achou = true;
    auto teste = criar();
    falhas += QTest::qExec(teste.get(), static_cast<int>(argumentos.size()), argumentos.data());
  }
  if (!achou) std::fprintf(stderr, "grupo de testes desconhecido: %s\n", grupo.c_str());
  return achou ? falhas : 2;
}
