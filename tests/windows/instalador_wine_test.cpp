// The Windows installer under Wine: msiexec installs, upgrades, refuses a downgrade and removes
// the service, keeping the shop's config.ini and Logs; the package holds the tables this needs.
// The tests run in order on one Wine prefix of their own, as an installation lives through its
// versions: each starts from what the one before left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "service/aplicacao/host.h"
#include "tests/comum/apoio.h"
#include "tests/service/servidor_apoio.h"
#include "tests/windows/prefixo_wine.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kPrefixo = fs::path(TARVEX_WINE_DIR) / "prefixo";
const fs::path kWindows = fs::path(TARVEX_WINDOWS_BIN_DIR).parent_path();
// The MSI of `make windows`, and the folder it packs.
const fs::path kMsi = kWindows / ("tarvex-" TARVEX_VERSAO_PROJETO "-x64.msi");
const fs::path kArquivosDoMsi = kWindows / "tarvex";
const fs::path kInstalado = kPrefixo / "drive_c" / "Program Files" / "Tarvex";

// No menu entries on the Linux desktop for the shortcuts the installer makes.
std::vector<std::string> AmbienteWine() {
  return {"WINEPREFIX=" + kPrefixo.string(), "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
}

using teste::CaminhoWindows;
using teste::Executar;
using teste::Resultado;

Resultado Wine(std::vector<std::string> argumentos, std::chrono::milliseconds limite = 120s) {
  argumentos.insert(argumentos.begin(), "/usr/bin/wine");
  return Executar(argumentos, AmbienteWine(), limite);
}

Resultado Msiexec(const std::string& acao, const fs::path& msi,
                  const std::vector<std::string>& propriedades = {}) {
  std::vector<std::string> argumentos{"msiexec", acao, CaminhoWindows(msi), "/qn"};
  argumentos.insert(argumentos.end(), propriedades.begin(), propriedades.end());
  return Wine(argumentos);
}

bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

// The day's service log of the installed service.
std::string LogDoServico() {
  std::error_code erro;
  for (const auto& e : fs::directory_iterator(kInstalado / "Logs", erro))
    if (e.path().filename().string().ends_with("_Servico.log")) return teste::LerArquivo(e.path());
  return "";
}

// A prefix of its own, so the service tests' prefix is never an installer's.
const auto* const kPrefixoDoInstalador =
    ::testing::AddGlobalTestEnvironment(new teste::SessaoWine(kPrefixo, AmbienteWine()));

bool Responde(int porta) {
  return teste::EsperarAte(
      [&] {
        httplib::Client cliente("127.0.0.1", porta);
        cliente.set_connection_timeout(2s);
        auto r = cliente.Get("/test");
        return r && r->status == 200;
      },
      60s);
}

bool ServicoRodando() {
  return Contem(Wine({"sc", "query", "TarvexService"}).saida, "RUNNING");
}

// The project's version with its third field one higher: a newer release to Windows Installer,
// which compares the first three.
std::string VersaoSeguinte() {
  std::smatch partes;
  const std::string versao = TARVEX_VERSAO_PROJETO;
  EXPECT_TRUE(std::regex_match(versao, partes, std::regex(R"((\d+\.\d+\.)(\d+)(.*))")));
  return partes[1].str() + std::to_string(std::stoi(partes[2].str()) + 1) + partes[3].str();
}

// The same programs packed as the next version, by the script `make windows` runs; built once,
// since each build is a product of its own to Windows Installer.
const fs::path& MsiSeguinte() {
  static const fs::path msi = [] {
    const fs::path caminho =
        fs::path(TARVEX_WINE_DIR) / ("tarvex-" + VersaoSeguinte() + "-x64.msi");
    const Resultado r = Executar({TARVEX_CMAKE, "-DPASTA=" + kArquivosDoMsi.string(),
                                  "-DVERSAO=" + VersaoSeguinte(), "-DSAIDA=" + caminho.string(),
                                  "-P", std::string(TARVEX_FONTE_DIR) + "/cmake/msi_windows.cmake"},
                                 {});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    return caminho;
  }();
  return msi;
}

// A registry key as `reg export` writes it (UTF-16), in UTF-8.
std::string ChaveDoRegistro(const std::string& chave) {
  const fs::path arquivo = fs::path(TARVEX_WINE_DIR) / "chave.reg";
  fs::remove(arquivo);
  Wine({"reg", "export", chave, CaminhoWindows(arquivo), "/y"});
  const std::string utf16 = teste::LerArquivo(arquivo);
  std::string texto;
  for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(utf16[i]) |
                       static_cast<unsigned>(static_cast<unsigned char>(utf16[i + 1])) << 8;
    if (c < 0x80) {
      texto += static_cast<char>(c);
    } else if (c < 0x800) {
      texto += static_cast<char>(0xC0 | (c >> 6));
      texto += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      texto += static_cast<char>(0xE0 | (c >> 12));
      texto += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      texto += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return texto;
}

// The versions Windows lists for installed Tarvex products ("Programs and Features"): each
// product's key, as `reg query /s` prints it, is its name's line and then its values.
std::vector<std::string> VersoesListadas() {
  const std::string lista =
      Wine({"reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/s"})
          .saida;
  std::vector<std::string> chaves;
  std::istringstream linhas(lista);
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.rfind("HKEY_", 0) == 0)
      chaves.emplace_back();
    else if (!chaves.empty())
      chaves.back() += linha + "\n";
  }
  const std::regex produto(R"(DisplayName\s+REG_SZ\s+Tarvex\s)");
  const std::regex versao(R"(DisplayVersion\s+REG_SZ\s+(\S+))");
  std::vector<std::string> versoes;
  for (const std::string& valores : chaves) {
    std::smatch v;
    if (std::regex_search(valores, produto) && std::regex_search(valores, v, versao))
      versoes.push_back(v[1].str());
  }
  return versoes;
}

std::vector<fs::path> Atalhos() {
  std::vector<fs::path> atalhos;
  for (const auto& entrada : fs::recursive_directory_iterator(kPrefixo / "drive_c"))
    if (entrada.path().extension() == ".lnk" &&
        Contem(entrada.path().filename().string(), "Tarvex"))
      atalhos.push_back(entrada.path().filename());
  std::sort(atalhos.begin(), atalhos.end());
  return atalhos;
}

int portaDoServico = 0;
std::string configDaLoja;

// A shop whose config.ini is already in place (kept from an earlier install): the install puts
// the programs beside it, registers the service with its description and starts it, and the
// PORTA given is not written over the shop's port.
TEST(InstaladorWindows, InstalaRegistraEIniciaOServicoSemTocarNoConfigExistente) {
  portaDoServico = teste::PortaLivre();
  configDaLoja = "[Service]\r\nPorta=" + std::to_string(portaDoServico) +
                 "\r\nIntervaloVerificaBalanca=600000\r\n; ajustado pela loja\r\n";
  fs::create_directories(kInstalado);
  teste::GravarArquivo(kInstalado / "config.ini", configDaLoja);

  const Resultado r = Msiexec("/i", kMsi, {"PORTA=1"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  ASSERT_TRUE(Responde(portaDoServico)) << teste::LerArquivo(kInstalado / "config.ini");
  EXPECT_EQ(teste::LerArquivo(kInstalado / "config.ini"), configDaLoja);
  for (const char* arquivo : {"ServiceTarvex.exe", "SimuladorBalanca.exe", "LEIA-ME.txt",
                              "config.ini.exemplo", "swagger-ui/swagger-ui-bundle.js"})
    EXPECT_TRUE(fs::exists(kInstalado / arquivo)) << arquivo;

  // What `ServiceTarvex INSTALL` registers: own process, automatic start, its description.
  const std::string chave =
      ChaveDoRegistro("HKLM\\SYSTEM\\CurrentControlSet\\Services\\TarvexService");
  EXPECT_TRUE(Contem(chave, std::string("\"Description\"=\"") + kDescricaoProduto + "\"")) << chave;
  EXPECT_TRUE(Contem(chave, "\"Start\"=dword:00000002")) << chave;
  EXPECT_TRUE(Contem(chave, "\"Type\"=dword:00000010")) << chave;
  EXPECT_TRUE(Contem(chave, "ServiceTarvex.exe")) << chave;

  EXPECT_EQ(Atalhos(),
            (std::vector<fs::path>{"Tarvex - Console.lnk", "Tarvex - Peso ao vivo.lnk"}));
  EXPECT_EQ(VersoesListadas(), std::vector<std::string>{TARVEX_VERSAO_PROJETO});
}

// A newer version replaces the old one: the service stopped, the programs replaced, the service
// started again from them; the key the shop changed and the logs are as they were.
TEST(InstaladorWindows, AtualizacaoMantemConfigELogsEReiniciaOServico) {
  ASSERT_TRUE(ServicoRodando());
  configDaLoja += "[Balanca]\r\nIdBalanca=CAIXA7\r\n";
  teste::GravarArquivo(kInstalado / "config.ini", configDaLoja);
  const std::string logAntes = LogDoServico();
  ASSERT_TRUE(Contem(logAntes, "Serviço Start")) << logAntes;

  const std::string nova = VersaoSeguinte();
  const Resultado r = Msiexec("/i", MsiSeguinte());
  ASSERT_EQ(r.codigo, 0) << r.saida;
  ASSERT_TRUE(Responde(portaDoServico));
  EXPECT_TRUE(ServicoRodando());
  EXPECT_EQ(teste::LerArquivo(kInstalado / "config.ini"), configDaLoja);
  const std::string log = LogDoServico();
  EXPECT_EQ(log.rfind(logAntes, 0), 0u) << "the log goes on from what it had";
  EXPECT_TRUE(Contem(log.substr(logAntes.size()), "Serviço Stop")) << log;
  EXPECT_TRUE(Contem(log.substr(logAntes.size()), "Serviço Start")) << log;
  EXPECT_EQ(VersoesListadas(), std::vector<std::string>{nova});
}

// An older version is refused before it changes anything (1603, a fatal error, as the process's
// exit code).
TEST(InstaladorWindows, VersaoAntigaRecusadaSemMudarNada) {
  const std::string logAntes = LogDoServico();
  const Resultado r = Msiexec("/i", kMsi);
  EXPECT_EQ(r.codigo, 1603 % 256) << r.saida;
  EXPECT_EQ(VersoesListadas(), std::vector<std::string>{VersaoSeguinte()});
  EXPECT_TRUE(ServicoRodando());
  EXPECT_TRUE(Responde(portaDoServico));
  EXPECT_EQ(LogDoServico(), logAntes) << "the service was not restarted";
  EXPECT_EQ(teste::LerArquivo(kInstalado / "config.ini"), configDaLoja);
}

// Removing stops and deletes the service and the programs, shortcuts and the listing; the
// settings and the history stay for the shop.
TEST(InstaladorWindows, DesinstalacaoRemoveServicoEProgramasEMantemConfigELogs) {
  const Resultado r = Msiexec("/x", MsiSeguinte());
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_TRUE(teste::EsperarAte(
      [] {
        return Wine({"sc", "query", "TarvexService"}).codigo == 1;
      },
      20s));
  std::vector<std::string> restantes;
  for (const auto& entrada : fs::directory_iterator(kInstalado))
    restantes.push_back(entrada.path().filename().string());
  std::sort(restantes.begin(), restantes.end());
  EXPECT_EQ(restantes, (std::vector<std::string>{"Logs", "config.ini"}));
  EXPECT_EQ(teste::LerArquivo(kInstalado / "config.ini"), configDaLoja);
  EXPECT_TRUE(Contem(LogDoServico(), "Serviço Stop"));
  EXPECT_TRUE(Atalhos().empty());
  EXPECT_TRUE(VersoesListadas().empty());
}

// A machine with no config.ini: the properties of a silent install make its first one, and the
// service starts on them.
TEST(InstaladorWindows, InstalacaoSilenciosaComPropriedadesCriaOConfig) {
  fs::remove_all(kInstalado);
  const int porta = teste::PortaLivre();
  const Resultado r =
      Msiexec("/i", kMsi, {"PORTA=" + std::to_string(porta), "MODELO=2", "PORTABALANCA=COM7"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  ASSERT_TRUE(Responde(porta)) << teste::LerArquivo(kInstalado / "config.ini");
  const std::string ini = teste::LerArquivo(kInstalado / "config.ini");
  EXPECT_TRUE(Contem(ini, "[Service]\r\nPorta=" + std::to_string(porta) + "\r\n")) << ini;
  EXPECT_TRUE(Contem(ini, "Modelo=2\r\n")) << ini;
  EXPECT_TRUE(Contem(ini, "Porta=COM7\r\n")) << ini;
  EXPECT_TRUE(Contem(LogDoServico(), "  Porta da Balança: COM7"));

  // A value the service could not use fails the install whole, leaving no service behind.
  const Resultado removido = Msiexec("/x", kMsi);
  ASSERT_EQ(removido.codigo, 0) << removido.saida;
  fs::remove_all(kInstalado);
  const Resultado invalido = Msiexec("/i", kMsi, {"PORTA=porta"});
  EXPECT_NE(invalido.codigo, 0) << invalido.saida;
  EXPECT_EQ(Wine({"sc", "query", "TarvexService"}).codigo, 1);
  EXPECT_FALSE(fs::exists(kInstalado / "ServiceTarvex.exe"));
  EXPECT_FALSE(fs::exists(kInstalado / "config.ini"));
}

// The package's own tables, as msiinfo reads them: the service's registration and control, the
// shortcuts and what they run, the upgrade and the downgrade's refusal.
TEST(InstaladorWindows, PacoteTemAsTabelasDaInstalacao) {
  const std::vector<std::string> ambiente;
  const std::string tabelas =
      Executar({"/usr/bin/msiinfo", "tables", kMsi.string()}, ambiente).saida;
  for (const char* tabela : {"ServiceInstall", "ServiceControl", "Shortcut", "Upgrade",
                             "LaunchCondition", "CustomAction"})
    EXPECT_TRUE(std::regex_search(tabelas, std::regex(std::string("(^|\n)") + tabela + "\n")))
        << tabela << ": " << tabelas;
  const auto tabela = [&](const char* nome) {
    return Executar({"/usr/bin/msiinfo", "export", kMsi.string(), nome}, ambiente).saida;
  };
  // Own process (16), automatic start (2), normal errors (1).
  EXPECT_TRUE(
      Contem(tabela("ServiceInstall"), "TarvexService\tTarvexService\tTarvexService\t16\t2\t1\t"));
  // Started by the install, stopped by install and removal, deleted by the removal.
  EXPECT_TRUE(Contem(tabela("ServiceControl"), "TarvexService\tTarvexService\t163\t"));
  const std::string atalhos = tabela("Shortcut");
  EXPECT_TRUE(Contem(atalhos, "Tarvex - Console\tAtalhos\t[#ServiceTarvex.exe]\tABRIR /console"))
      << atalhos;
  EXPECT_TRUE(
      Contem(atalhos, "Tarvex - Peso ao vivo\tAtalhos\t[#ServiceTarvex.exe]\tABRIR /monitor"))
      << atalhos;
  EXPECT_TRUE(Contem(tabela("LaunchCondition"), "NOT WIX_DOWNGRADE_DETECTED\tUma vers"));
}

}  // namespace
}  // namespace tarvex
