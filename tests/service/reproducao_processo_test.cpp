// A customer's scale traffic log played back by `SimuladorBalanca --reproduzir` and read through
// ServiceTarvex: every log under tests/capturas/ (one model of each protocol family, recorded by
// the service from the simulator) gives the readings that the log itself shows, in order.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "scale/codigos_peso.h"
#include "scale/modelos.h"
#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"
#include "tools/simulador/reproducao.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path PastaCapturas() {
  return fs::path(TARVEX_FONTE_DIR) / "tests/capturas";
}

// The model a capture was recorded from: its file is named after the model ("balToledo.log").
std::optional<TTvxBALModelo> ModeloDaCaptura(const fs::path& arquivo) {
  for (const auto& registro : ModelosBalanca())
    if (registro.nome == arquivo.stem().string()) return registro.modelo;
  return std::nullopt;
}

// The readings the log shows: the "UltimoPesoLido: " of each read, in order.
std::vector<double> LeiturasDoLog(const std::string& log) {
  std::vector<double> leituras;
  const std::string marca = "UltimoPesoLido: ";
  for (std::size_t i = 0; (i = log.find(marca, i)) != std::string::npos;) {
    i += marca.size();
    leituras.push_back(std::stod(log.substr(i, log.find(' ', i) - i)));
  }
  return leituras;
}

// ServiceTarvex on the scale at `portaBalanca`, one attempt per read (a retry would ask the
// replayed scale once more than the log did), no idle check by the watchdog during the test
// (it would ask at a moment of its own), the C locale (the log's decimal point). Its first
// exchange with the scale is the read that confirms the connection, before it answers "/test".
struct ServicoDaCaptura {
  ServicoDaCaptura(TTvxBALModelo modelo, const std::string& portaBalanca,
                   const std::string& extra = {})
      : porta(teste::PortaLivre()) {
    teste::GravarArquivo(pasta / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta) +
                             "\nIntervaloVerificaBalanca=600000\n[Balanca]\nModelo=" +
                             std::to_string(static_cast<int>(modelo)) + "\nPorta=" + portaBalanca +
                             "\nTimeOutLePeso=1000\nQtdTentativasLeituraErro=1\n" + extra);
    processo = std::make_unique<teste::Processo>(
        std::vector<std::string>{teste::Programa("ServiceTarvex"), "--dir",
                                 pasta.Caminho().string()},
        std::vector<std::string>{"LC_ALL=C"});
  }
  ~ServicoDaCaptura() {
    processo->Sinalizar(SIGTERM);
    EXPECT_EQ(processo->AguardarFim(10s), 0);
  }
  httplib::Client Cliente() const {
    httplib::Client cliente("127.0.0.1", porta);
    cliente.set_read_timeout(10s);
    return cliente;
  }
  bool Pronto() const {
    return teste::EsperarAte([&] { return Cliente().Get("/test") != nullptr; });
  }
  // The reading of GET /api/v1/peso: the weight, or the code of a 500.
  double Ler() const {
    auto resposta = Cliente().Get("/api/v1/peso");
    if (!resposta) return -100;
    const auto corpo = nlohmann::json::parse(resposta->body, nullptr, false);
    if (corpo.is_discarded()) return -100;
    return resposta->status == 200 ? corpo.value("peso", -100.0) : corpo.value("codigo", -100);
  }
  std::string LogDaBalanca() const {
    std::error_code erro;
    for (const auto& e : fs::directory_iterator(pasta / "Logs", erro))
      if (e.path().filename().string().ends_with("_Balanca.log"))
        return teste::LerArquivo(e.path());
    return {};
  }

  teste::PastaTemporaria pasta;
  int porta;
  std::unique_ptr<teste::Processo> processo;
};

bool SoEscuta(TTvxBALModelo modelo) {
  return RegistroDoModelo(modelo).leitura.pedido.empty();
}

// What a scale that transmits by itself may give a read: any of the log's transmissions, read as
// the driver reads it. The log may end on a transmission whose reading line it never wrote.
std::set<double> TransmissoesDoLog(TTvxBALModelo modelo, const std::string& log) {
  TTvxBAL balanca;
  balanca.Modelo(modelo);
  std::set<double> pesos;
  for (const auto& troca : simulacao::LerLogDeTrafego(log, [](const std::string&) {}))
    pesos.insert(balanca.InterpretarRepostaPeso(troca.resposta));
  return pesos;
}

std::vector<fs::path> Capturas() {
  std::vector<fs::path> capturas;
  std::error_code erro;
  for (const auto& e : fs::directory_iterator(PastaCapturas(), erro))
    if (e.path().extension() == ".log") capturas.push_back(e.path());
  std::sort(capturas.begin(), capturas.end());
  return capturas;
}

TEST(ReproducaoProcesso, HaUmaCapturaPorFamiliaDeProtocolo) {
  std::set<const void*> familias, capturadas;
  for (const auto& registro : ModelosBalanca())
    if (registro.criar && registro.modelo != TTvxBALModelo::balNenhum)
      familias.insert(reinterpret_cast<const void*>(registro.criar));
  for (const auto& captura : Capturas()) {
    const auto modelo = ModeloDaCaptura(captura);
    ASSERT_TRUE(modelo) << captura;
    capturadas.insert(reinterpret_cast<const void*>(RegistroDoModelo(*modelo).criar));
  }
  EXPECT_EQ(capturadas, familias);
}

class CapturaProcesso : public testing::TestWithParam<fs::path> {};

TEST_P(CapturaProcesso, DaOsPesosQueOLogMostra) {
  const fs::path captura = GetParam();
  const auto modelo = ModeloDaCaptura(captura);
  ASSERT_TRUE(modelo);
  // The first reading of the log is the service's own, when it connected.
  std::vector<double> esperadas = LeiturasDoLog(teste::LerArquivo(captura));
  if (!esperadas.empty()) esperadas.erase(esperadas.begin());
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo",
                                          std::to_string(static_cast<int>(*modelo)), "--reproduzir",
                                          captura.string()});
  ServicoDaCaptura servico(*modelo, simulador.Porta());
  ASSERT_TRUE(servico.Pronto());
  if (esperadas.empty()) {
    // A driver that logs no reading line (the Weigh TRU-Test): the replayed scale answers.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(LeituraValida(servico.Ler()));
    return;
  }
  if (SoEscuta(*modelo)) {
    // It transmits by itself: a read takes whichever transmission comes, one of the log's.
    std::set<double> possiveis = TransmissoesDoLog(*modelo, teste::LerArquivo(captura));
    possiveis.insert(esperadas.begin(), esperadas.end());
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
      const double lido = servico.Ler();
      EXPECT_TRUE(possiveis.count(lido)) << lido;
    }
    return;
  }
  for (double esperada : esperadas) EXPECT_DOUBLE_EQ(servico.Ler(), esperada);
  // The log ran out: its last answer stays.
  EXPECT_DOUBLE_EQ(servico.Ler(), esperadas.back());
}

INSTANTIATE_TEST_SUITE_P(Capturas, CapturaProcesso, testing::ValuesIn(Capturas()),
                         [](const testing::TestParamInfo<fs::path>& caso) {
                           return caso.param.stem().string();
                         });

TEST(ReproducaoProcesso, LogEmbaralhadoEIgnoradoLinhaALinhaSemQueda) {
  teste::PastaTemporaria pasta;
  const std::string tx = "-- 13/12 10:00:00:000 -  - 10:00:00:000 TX -> \x05\r\n";
  const std::string log =
      "lixo antes de tudo\r\n"
      "-- 99/xx 10:00:00:000 - texto\r\n" +
      tx +
      "-- 13/12 10:00:00:200 -  - 10:00:00:200 RX <- \x02-0 001250000000\r\r\n"
      "-- 13/12 10:00:00:2\r\n"
      "-- 13/12 10:00:00:300 -               UltimoPesoLido: 1.25 - Resposta: ...\r\n"
      "\xff\xfe\x01 binário\r\n" +
      tx +
      "-- 13/12 10:00:01:200 -  - 10:00:01:200 RX <- \x02-0 002500000000\r\r\n"
      "-- 13/12 10:00:01:3";  // cut at the end
  teste::GravarArquivo(pasta / "log.txt", log);

  std::vector<std::string> avisos;
  auto trocas = simulacao::LerLogDeTrafego(log, [&](const std::string& a) { avisos.push_back(a); });
  EXPECT_EQ(avisos.size(), 4u) << testing::PrintToString(avisos);
  ASSERT_EQ(trocas.size(), 2u);
  EXPECT_EQ(trocas[0].resposta, "\x02-0 001250000000\r");

  // The program warns on stderr, and serves what it could read.
  teste::SimuladorBalancaTeste simulador(
      {"--tcp", "0", "--modelo", "2", "--reproduzir", (pasta / "log.txt").string()});
  ServicoDaCaptura servico(TTvxBALModelo::balToledo, simulador.Porta());
  ASSERT_TRUE(servico.Pronto());
  // The first exchange answered the service's connection read.
  EXPECT_DOUBLE_EQ(servico.Ler(), 2.5);
  EXPECT_DOUBLE_EQ(servico.Ler(), 2.5);
  EXPECT_EQ(simulador.Requisicoes(), 3);
}

// Records tests/capturas/ again: one model of each protocol family (the first model of each
// driver), read by the service from the simulator with AtivarLogTxt=S. Run it by hand after a
// change of a frame, with --gtest_also_run_disabled_tests --gtest_filter='*GravarCapturas*'.
TEST(ReproducaoProcesso, DISABLED_GravarCapturas) {
  std::set<const void*> familias;
  fs::create_directories(PastaCapturas());
  for (const auto& registro : ModelosBalanca()) {
    // Model 0 is no scale: the service does not connect it (the generic family is model 16).
    if (!registro.criar || registro.modelo == TTvxBALModelo::balNenhum ||
        !familias.insert(reinterpret_cast<const void*>(registro.criar)).second)
      continue;
    SCOPED_TRACE(registro.nome);
    teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo",
                                            std::to_string(static_cast<int>(registro.modelo)),
                                            "--peso", "1.25"});
    {
      ServicoDaCaptura servico(registro.modelo, simulador.Porta(), "AtivarLogTxt=S\n");
      ASSERT_TRUE(servico.Pronto());
      servico.Ler();
      simulador.Comando("peso 12,5");
      servico.Ler();
      // A scale asked once per read also shows a code; one that asks again while unstable
      // would ask a number of times the log cannot promise.
      if (registro.leitura.forma == FormaLeitura::RespostaUnica) {
        simulador.Comando("instavel");
        servico.Ler();
        simulador.Comando("estavel");
      }
      simulador.Comando("peso 0");
      servico.Ler();
      teste::GravarArquivo(PastaCapturas() / (std::string(registro.nome) + ".log"),
                           servico.LogDaBalanca());
    }
  }
}

}  // namespace
}  // namespace tarvex
