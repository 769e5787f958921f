#pragma once

// What the Wine tests share: a prefix made fresh and booted once for the run, with a console
// standing for the operator's session, and running a program to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/comum/apoio.h"

namespace tarvex::teste {

struct Resultado {
  std::optional<int> codigo;
  std::string saida;
};

inline Resultado Executar(const std::vector<std::string>& argumentos,
                          const std::vector<std::string>& ambiente,
                          std::chrono::milliseconds limite = std::chrono::seconds(120)) {
  Processo processo(argumentos, ambiente);
  Resultado r;
  r.codigo = processo.AguardarFim(limite);
  r.saida = processo.Saida();
  return r;
}

// The Windows form of a Linux path: Wine's drive Z: is the root.
inline std::string CaminhoWindows(const std::filesystem::path& caminho) {
  std::string texto = "Z:" + caminho.string();
  std::replace(texto.begin(), texto.end(), '/', '\\');
  return texto;
}

// Wine ends the services it runs once no other Windows program is left in the session, as a
// logoff would: a console waiting on its input stands for the operator's session throughout.
class SessaoWine : public ::testing::Environment {
 public:
  // `ambiente` names the prefix (WINEPREFIX) and whatever else every program of the run shares.
  SessaoWine(std::filesystem::path prefixo, std::vector<std::string> ambiente)
      : prefixo_(std::move(prefixo)), ambiente_(std::move(ambiente)) {}

  void SetUp() override {
    std::filesystem::remove_all(prefixo_);
    std::filesystem::create_directories(prefixo_.parent_path());
    const Resultado boot =
        Executar({"/usr/bin/wine", "wineboot", "--init"}, ambiente_, std::chrono::seconds(300));
    ASSERT_EQ(boot.codigo, 0) << boot.saida;
    // Until the first boot has ended, the control manager is still starting Wine's own services
    // and refuses or times out a start.
    const Resultado fimDoBoot = Executar({"/usr/bin/wineserver", "-w"}, ambiente_);
    ASSERT_EQ(fimDoBoot.codigo, 0) << fimDoBoot.saida;
    int tubo[2];
    ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
    const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    sessao_ = Lancar({"/usr/bin/wine", "cmd.exe"}, ambiente_, {{tubo[0], 0}, {nulo, 1}, {nulo, 2}});
    ::close(tubo[0]);
    ::close(nulo);
    entradaDaSessao_ = tubo[1];
  }

  void TearDown() override {
    if (entradaDaSessao_ >= 0) ::close(entradaDaSessao_);
    Executar({"/usr/bin/wineserver", "-k"}, ambiente_, std::chrono::seconds(30));
    if (sessao_ > 0) AguardarFilho(sessao_, std::chrono::seconds(30));
  }

 private:
  std::filesystem::path prefixo_;
  std::vector<std::string> ambiente_;
  pid_t sessao_ = -1;
  int entradaDaSessao_ = -1;
};

}  // namespace tarvex::teste
