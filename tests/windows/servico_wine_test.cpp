// The Windows build under Wine: the service control manager, COM5 linked to the simulator's
// pseudo-terminal, TCP, WinHTTP's webhook, the regional settings and the refusals; and the
// Windows simulator, read over TCP by both services.
// One Wine prefix serves the whole run: made fresh, booted once, its wineserver ended at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/comum/simulador.h"
#include "tests/comum/verificacoes_http.h"
#include "tests/scale/apoio_balanca.h"
#include "tests/service/servidor_apoio.h"
#include "tests/windows/prefixo_wine.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kPrefixo = std::filesystem::path(TARVEX_WINE_DIR) / "prefixo";
const std::string kServico = std::string(TARVEX_WINDOWS_BIN_DIR) + "/ServiceTarvex.exe";
const std::string kSimulador = std::string(TARVEX_WINDOWS_BIN_DIR) + "/SimuladorBalanca.exe";
const std::string kParadasDeFio = std::string(TARVEX_WINDOWS_BIN_DIR) + "/ParadasDeFio.exe";

// The session is a Brazilian checkout's: Wine takes the user's regional settings from the
// locale of the session's first program, so every program of the run has the same.
std::vector<std::string> AmbienteWine() {
  return {"WINEPREFIX=" + kPrefixo.string(), "WINEDEBUG=-all", "LANG=pt_BR.UTF-8",
          "LC_ALL=pt_BR.UTF-8"};
}

using teste::CaminhoWindows;
using teste::Resultado;

// Runs a program of the prefix (wine's own tools or ours) to its end.
Resultado Wine(std::vector<std::string> argumentos, std::chrono::milliseconds limite = 60s) {
  argumentos.insert(argumentos.begin(), "/usr/bin/wine");
  return teste::Executar(argumentos, AmbienteWine(), limite);
}

bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

const auto* const kPrefixoWine =
    ::testing::AddGlobalTestEnvironment(new teste::SessaoWine(kPrefixo, AmbienteWine()));

httplib::Result Obter(int porta, const std::string& caminho) {
  httplib::Client cliente("127.0.0.1", porta);
  cliente.set_connection_timeout(5s);
  cliente.set_read_timeout(15s);
  return cliente.Get(caminho);
}

bool Responde(int porta) {
  return teste::EsperarAte(
      [&] {
        auto r = Obter(porta, "/test");
        return r && r->status == 200;
      },
      60s);
}

std::optional<teste::RequisicaoRecebida> Recebida(const teste::ReceptorWebhook& receptor,
                                                  const std::string& alvo) {
  for (const auto& r : receptor.Recebidas())
    if (r.alvo == alvo) return r;
  return std::nullopt;
}

std::string Cabecalho(const teste::RequisicaoRecebida& r, const std::string& nome) {
  for (const auto& [n, v] : r.cabecalhos)
    if (n == nome) return v;
  return {};
}

// Installed under the control manager, with the scale on COM5: the registration and its
// description, the start at once with its report, the weight through the port's settings, the
// webhook's requests as the Linux service sends them, the stop and the removal.
TEST(ServicoWindows, InstaladoLeACom5EnviaAoWebhookEPara) {
  teste::SimuladorBalancaTeste simulador({"--pty", "--modelo", "2", "--peso", "1.25"});
  std::filesystem::remove(kPrefixo / "dosdevices" / "com5");
  std::filesystem::create_symlink(simulador.Porta(), kPrefixo / "dosdevices" / "com5");
  teste::ReceptorWebhook receptor;
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\r\nPorta=" + std::to_string(porta) +
                           "\r\nMonitorarBalancaManual=S\r\nIntervaloLeituraPesoMonitoraManual=200"
                           "\r\nIntervaloVerificaBalanca=600000"
                           "\r\n[Balanca]\r\nIdBalanca=CAIXA1\r\nModelo=2\r\nPorta=COM5\r\n"
                           "BaudRate=4800\r\nTimeOutLePeso=1000\r\n[Webhook]\r\nURL=" +
                           receptor.Endereco() +
                           "\r\nToken=segredo\r\nEndpointEnvioPeso=peso\r\n"
                           "EndpointEnvioStatus=status\r\n");

  const Resultado instalacao =
      Wine({kServico, "--dir", CaminhoWindows(pasta.Caminho()), "INSTALL", "SILENT"});
  ASSERT_EQ(instalacao.codigo, 0) << instalacao.saida;
  EXPECT_EQ(instalacao.saida, "") << "SILENT says nothing";
  const Resultado registro =
      Wine({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TarvexService", "/v",
            "Description"});
  EXPECT_TRUE(Contem(registro.saida, "Tarvex - liga a balan")) << registro.saida;

  ASSERT_TRUE(Responde(porta)) << teste::LogDoServico(pasta);
  auto peso = Obter(porta, "/api/v1/peso");
  ASSERT_TRUE(peso);
  EXPECT_EQ(peso->status, 200) << peso->body;
  EXPECT_EQ(peso->body, R"({"peso":1.25})");

  ASSERT_TRUE(teste::EsperarAte([&] { return Recebida(receptor, "/peso").has_value(); }, 30s))
      << teste::LogDoServico(pasta);
  ASSERT_TRUE(Recebida(receptor, "/status").has_value());
  for (const std::string alvo : {"/status", "/peso"}) {
    const auto r = *Recebida(receptor, alvo);
    EXPECT_EQ(r.metodo, "POST") << alvo;
    EXPECT_EQ(Cabecalho(r, "Authorization"), "Bearer segredo") << alvo;
    EXPECT_EQ(Cabecalho(r, "Content-Type"), "application/json") << alvo;
    EXPECT_EQ(Cabecalho(r, "Accept-Charset"), "UTF-8") << alvo;
    EXPECT_EQ(Cabecalho(r, "Expect"), "") << alvo;
  }
  // Occupied with 1.25 kg, in the service's own monitoring: the same body as on Linux.
  EXPECT_EQ(Recebida(receptor, "/peso")->corpo,
            R"({"versao":")" TARVEX_VERSAO_PROJETO
            R"(","idintegracao":"","idbalanca":"CAIXA1","peso":0,"pesoAnterior":1.25,)"
            R"("compararPesoAnterior":false,"ocupacaoBalanca":"ocupado",)"
            R"("monitorarBalanca":"Servico"})");
  EXPECT_TRUE(
      Contem(Recebida(receptor, "/status")->corpo, "BALANÇA: Serviço conectado com a porta: COM5"))
      << Recebida(receptor, "/status")->corpo;

  const std::string log = teste::LogDoServico(pasta);
  EXPECT_TRUE(Contem(log, "INÍCIO DO SERVIÇO - PARAMETRIZAÇÃO ATUAL")) << log;
  EXPECT_TRUE(Contem(log, "  Porta da Balança: COM5"));
  EXPECT_TRUE(Contem(log, "  BaudRate: 4800"));
  EXPECT_TRUE(Contem(log, "Serviço Start"));

  // The watchdog's ten-minute interval is never waited out: the stop is acted on at once.
  const auto antes = std::chrono::steady_clock::now();
  const Resultado parada = Wine({"net", "stop", "TarvexService"}, 30s);
  EXPECT_EQ(parada.codigo, 0) << parada.saida;
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 10s);
  EXPECT_TRUE(
      teste::EsperarAte([&] { return Contem(teste::LogDoServico(pasta), "Serviço Stop"); }, 5s));

  const Resultado remocao = Wine({kServico, "UNINSTALL", "SILENT"});
  EXPECT_EQ(remocao.codigo, 0) << remocao.saida;
  // The control manager lets go of a removed service once its process has ended.
  EXPECT_TRUE(teste::EsperarAte(
      [] {
        return Wine({"sc", "query", "TarvexService"}).codigo == 1;
      },
      20s));
}

// From a console, with no control manager: the service runs in the foreground, reads a scale
// over TCP, passes the basic checks the Linux service passes, keeps config.ini's CRLF line ends
// through a save, takes its separators from the user's regional settings (pt_BR: a comma), and
// says that a broker set in [MQTT] is ignored; Ctrl-C stops it.
TEST(ServicoWindows, PrimeiroPlanoPassaATabelaBasicaComVirgulaDoPtBr) {
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(
      pasta / "config.ini",
      "[Service]\r\nPorta=" + std::to_string(porta) +
          "\r\n[Balanca]\r\nIdBalanca=DEMO\r\nModelo=2\r\nPorta=" + simulador.Porta() +
          "\r\nTimeOutLePeso=1000\r\n[Webhook]\r\nURL=http://127.0.0.1:9\r\n"
          "[MQTT]\r\nServidor=127.0.0.1\r\n");
  teste::Processo servico({"/usr/bin/wine", kServico, "--dir", CaminhoWindows(pasta.Caminho())},
                          AmbienteWine());
  ASSERT_TRUE(Responde(porta)) << servico.Saida() << teste::LogDoServico(pasta);
  for (const auto& falha : teste::ConferirVerificacoes(porta)) ADD_FAILURE() << falha;
  const std::string ini = teste::LerArquivo(pasta / "config.ini");
  EXPECT_NE(ini.find("EndpointEnvioPeso=pesos\r\n"), std::string::npos) << ini;
  EXPECT_EQ(std::count(ini.begin(), ini.end(), '\n'), std::count(ini.begin(), ini.end(), '\r'))
      << "every line ends in CRLF: " << ini;

  const std::string log = teste::LogDoServico(pasta);
  EXPECT_TRUE(Contem(log, "  Margem de Tolerância para Variação de Peso: 0,0029")) << log;
  EXPECT_TRUE(Contem(log, "  Peso minimo para ser enviado a API: 0,005"));
  EXPECT_TRUE(Contem(log, "MQTT: esta versão do ServiceTarvex para Windows não tem MQTT"));
  // Wine turns SIGINT into the console's Ctrl-C.
  servico.Sinalizar(SIGINT);
  EXPECT_EQ(servico.AguardarFim(30s), 0) << servico.Saida();
  EXPECT_TRUE(Contem(teste::LogDoServico(pasta), "Serviço Stop"));
}

// The console, served by the Windows build, opened from this machine's chromium: one key saved
// from the page reaches config.ini.
TEST(ServicoWindows, ConsoleSalvaUmaChaveNoConfigIni) {
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini",
                       "[Service]\r\nPorta=" + std::to_string(porta) +
                           "\r\n[Balanca]\r\nIdBalanca=DEMO\r\nModelo=2\r\nPorta=" +
                           simulador.Porta() + "\r\nTimeOutLePeso=1000\r\n");
  teste::Processo servico({"/usr/bin/wine", kServico, "--dir", CaminhoWindows(pasta.Caminho())},
                          AmbienteWine());
  ASSERT_TRUE(Responde(porta)) << servico.Saida() << teste::LogDoServico(pasta);
  teste::Processo pagina({"/usr/bin/node", TARVEX_FONTE_DIR "/tests/pagina/console_test.mjs",
                          "--salvar", "http://127.0.0.1:" + std::to_string(porta),
                          (pasta / "config.ini").string()});
  EXPECT_EQ(pagina.AguardarFim(180s), 0) << pagina.Saida() << teste::LogDoServico(pasta);
  servico.Sinalizar(SIGINT);
  EXPECT_EQ(servico.AguardarFim(30s), 0) << servico.Saida();
}

// This build has no HTTPS: with a certificate or a key named, the service ends with code 1 and
// says why, never listening in plain HTTP instead.
TEST(ServicoWindows, TlsConfiguradoEncerraSemEscutarEmHttp) {
  for (const std::string chave : {"CertificadoTLS", "ChaveTLS"}) {
    teste::PastaTemporaria pasta;
    const int porta = teste::PortaLivre();
    teste::GravarArquivo(pasta / "config.ini", "[Service]\nPorta=" + std::to_string(porta) + "\n" +
                                                   chave + "=C:\\tarvex\\servidor.pem\n");
    const Resultado r = Wine({kServico, "--dir", CaminhoWindows(pasta.Caminho())}, 60s);
    EXPECT_EQ(r.codigo, 1) << chave << ": " << r.saida;
    const std::string log = teste::LogDoServico(pasta);
    EXPECT_TRUE(Contem(log, "não tem HTTPS")) << chave << ": " << log;
    EXPECT_TRUE(Contem(log, "proxy reverso")) << log;
    EXPECT_FALSE(Contem(log, "Serviço Start")) << log;
  }
}

// Every thread of the service is a Fio, and every stop (the service's, or the fatal end's before
// its exit) ends one blocked in a wait, through a semaphore of the C++ library that, left on its
// own atomic wait, could miss its wake-up and leave both threads waiting (cmake/windows.cmake).
// Under Wine that came within a few hundred stops: two thousand in a row all end.
TEST(ServicoWindows, ParadaDeFioQueEsperaSempreTermina) {
  const Resultado r = Wine({kParadasDeFio, "2000"}, 300s);
  EXPECT_EQ(r.codigo, 0) << r.saida;
  EXPECT_TRUE(Contem(r.saida, "2000 paradas")) << r.saida;
}

teste::SimuladorBalancaTeste SimuladorWindows(const std::vector<std::string>& opcoes) {
  return teste::SimuladorBalancaTeste({"/usr/bin/wine", kSimulador}, opcoes, AmbienteWine(), 60s);
}

// The Windows simulator plays the scale for the Windows service as the Linux one does: the
// weight it starts with, a command on its standard input changing it, its count of requests,
// and "sair" ending it cleanly.
TEST(SimuladorWindows, ServicoWindowsLeOPesoPorTcpEOComandoOMuda) {
  auto simulador = SimuladorWindows({"--tcp", "0", "--modelo", "2", "--peso", "1.25"});
  ASSERT_EQ(simulador.Porta().rfind("TCP:127.0.0.1:", 0), 0u) << simulador.Porta();
  teste::PastaTemporaria pasta;
  const int porta = teste::PortaLivre();
  teste::GravarArquivo(pasta / "config.ini", "[Service]\r\nPorta=" + std::to_string(porta) +
                                                 "\r\n[Balanca]\r\nModelo=2\r\nPorta=" +
                                                 simulador.Porta() + "\r\nTimeOutLePeso=2000\r\n");
  teste::Processo servico({"/usr/bin/wine", kServico, "--dir", CaminhoWindows(pasta.Caminho())},
                          AmbienteWine());
  ASSERT_TRUE(Responde(porta)) << servico.Saida() << teste::LogDoServico(pasta);
  auto peso = Obter(porta, "/api/v1/peso");
  ASSERT_TRUE(peso);
  EXPECT_EQ(peso->body, R"({"peso":1.25})");

  EXPECT_EQ(simulador.Comando("peso 2,5"), "OK peso");
  peso = Obter(porta, "/api/v1/peso");
  ASSERT_TRUE(peso);
  EXPECT_EQ(peso->body, R"({"peso":2.5})");
  EXPECT_GE(simulador.Requisicoes(), 2);
  EXPECT_EQ(simulador.Sobreposicoes(), 0);

  servico.Sinalizar(SIGINT);
  EXPECT_EQ(servico.AguardarFim(30s), 0) << servico.Saida();
  EXPECT_EQ(simulador.Comando("sair"), "OK sair");
  EXPECT_EQ(simulador.AguardarFim(30s), 0);
}

// One model of each way of talking, read by the Linux scale component from the Windows
// simulator: a request and its frame (Toledo), an answer in pieces (the Toledo read in lines),
// a request repeated until the scale settles, and frames sent unasked on a timer. A closed
// connection is let go of, and Ctrl-C ends it.
TEST(SimuladorWindows, CadaFormaDeConversaLidaPeloComponenteLinux) {
  teste::RegionalDeTeste regional('.');
  for (const int ordinal : {2, 3, 1, 11}) {
    SCOPED_TRACE("modelo " + std::to_string(ordinal));
    const simulacao::PerfilSimulado* perfil =
        simulacao::PerfilSimuladoDe(*ModeloDoOrdinal(ordinal));
    ASSERT_NE(perfil, nullptr);
    auto simulador =
        SimuladorWindows({"--tcp", "0", "--modelo", std::to_string(ordinal), "--peso", "12.5"});
    {
      TTvxBAL bal;
      bal.Modelo(perfil->modelo);
      bal.PosIni(perfil->posIni);
      bal.PosFim(perfil->posFim);
      bal.Porta(simulador.Porta());
      bal.Ativar();
      EXPECT_DOUBLE_EQ(bal.LePeso(3000),
                       perfil->leitura(simulacao::SituacaoBalanca::Estavel, 12.5));
      ASSERT_EQ(simulador.Comando("peso 2,5"), "OK peso");
      EXPECT_DOUBLE_EQ(bal.LePeso(3000), perfil->leitura(simulacao::SituacaoBalanca::Estavel, 2.5));
      EXPECT_EQ(simulador.Conexoes(), 1);
    }
    EXPECT_TRUE(teste::EsperarAte([&] { return simulador.Conexoes() == 0; }, 10s));
    // Wine turns SIGINT into the console's Ctrl-C, which ends the simulator.
    ::kill(simulador.Pid(), SIGINT);
    EXPECT_EQ(simulador.AguardarFim(30s), 0);
  }
}

// This build has no pseudo-terminal to offer: asked for one, it says to use TCP.
TEST(SimuladorWindows, PtyRecusadoDizQueEstaVersaoEhSoTcp) {
  const Resultado r = Wine({kSimulador, "--pty", "--modelo", "2"});
  EXPECT_EQ(r.codigo, 1) << r.saida;
  EXPECT_TRUE(Contem(r.saida, "só em TCP")) << r.saida;
}

// `make windows` ships the programs with what an operator needs beside them. A zip keeps each
// member's name as it is, in its central directory.
TEST(ServicoWindows, ZipTemOProgramaAApiEOLeiaMe) {
  const std::string zip = teste::LerArquivo(
      std::filesystem::path(TARVEX_WINDOWS_BIN_DIR).parent_path() / "tarvex-windows-x64.zip");
  ASSERT_FALSE(zip.empty());
  for (const char* membro :
       {"tarvex/ServiceTarvex.exe", "tarvex/SimuladorBalanca.exe", "tarvex/LEIA-ME.txt",
        "tarvex/config.ini.exemplo", "tarvex/swagger-ui/swagger-ui-bundle.js",
        "tarvex/swagger-ui/swagger-ui.css"})
    EXPECT_TRUE(Contem(zip, membro)) << membro;
}

}  // namespace
}  // namespace tarvex
