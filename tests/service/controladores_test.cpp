/*
 * Calls the scale, webhook, service and MQTT controllers directly, without HTTP, against the
 * shared test context. SetUp writes a known INI, loads it, creates the logger and connects the
 * service's save handling, so every test starts from the same file and the same memory. The tests
 * check the JSON answers of the GETs, how POST bodies are converted and defaulted, and that a port
 * from the network is limited to serial or TCP forms. They also check that a failing save leaves
 * both memory and file unchanged, that a save returns the pause it found, and that whatever a save
 * accepts reads back the same after a reload.
 */
#include "service/api/controladores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/conversoes.h"
#include "base/regional.h"
#include "scale/device/porta.h"
#include "service/aplicacao/inicializar.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/pausa.h"
#include "service/nucleo/textos.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;

class Controladores : public ::testing::Test {
 protected:
  // Follows the order of a start: paths from the temporary folder, the known file, cleared
  // configs, the load, then the logger. After that the shared service's save handling is connected
  // for the Cadastrar calls below.
  void SetUp() override {
    DefinirRegional(Regional{});
    teste::ContextoDoTeste().DirConfigurado = pasta.Caminho().string();
    DefinirCaminhos(teste::ContextoDoTeste());
    GravarArquivo(teste::ContextoDoTeste().ArqConfigINI, kArquivo);
    teste::ContextoDoTeste().ConfigService.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
    teste::ContextoDoTeste().ConfigMqtt.Definir({});
    CarregarConfig(teste::ContextoDoTeste());
    CriarLogger(teste::ContextoDoTeste());
    teste::ServicoDoTeste().LigarAplicacaoDoSalvamento();
  }
  // The logger is removed after each test because the context outlives the test and the next SetUp
  // creates a new logger.
  void TearDown() override { teste::ContextoDoTeste().LogServico.Retirar(); }

  // The known starting file. Several tests compare the file with this exact text to show that a
  // refused save wrote nothing.
  static constexpr const char* kArquivo =
      "[Service]\nPorta=50994\nAtivarLog=S\n"
      "[Balanca]\nIdBalanca=B1\nModelo=2\nPorta=COM3\n"
      "[Webhook]\nURL=http://h/\nToken=t/k\n";

  teste::PastaTemporaria pasta;
};

TEST_F(Controladores, ConsultasDevolvemOsRegistrosNaFormaEscapada) {
  teste::ContextoDoTeste().ConfigBalanca.Alterar([](TConfigBalanca& b) {
    b.Status = "Conectado";
    b.Ocupacao = "livre";
    b.IdBalanca = "balança";
  });
  auto balanca = TBalancaController::GetBalanca(teste::ContextoDoTeste());
  EXPECT_EQ(balanca.status, 200);
  EXPECT_EQ(balanca.tipo, "application/json");
  EXPECT_EQ(balanca.corpo,
            R"({"IdBalanca":"balan\u00E7a","Modelo":2,"Porta":"COM3","BaudRate":9600,)"
            R"("DataBits":8,"Parity":0,"StopBits":0,"HandShake":0,"AtivarLogTxt":false,)"
            R"("MonitorarBalanca":false,"IntervaloMonitorarMs":200,"QtdTentativasLeituraErro":3,)"
            R"("IntervaloTentativasLeitura":1000,"CompararPesoAnterior":false,)"
            R"("MargemToleranciaPesoKG":0.0029,"PesoMinimoEnvioKG":0.005,"TimeOutLePeso":3000,)"
            R"("Status":"Conectado","Ocupacao":"livre","QtdConsistirPesoZeroMonitor":2,)"
            R"("CaracterTerminator":"#3","LeituraRapida":false})");
  // '/' is escaped as '\/' in the GET answers.
  EXPECT_EQ(TWebhookController::GetWebhook(teste::ContextoDoTeste()).corpo,
            R"({"IdIntegracao":"","URL":"http:\/\/h\/","Token":"t\/k","EndpointEnvioPeso":"",)"
            R"("EndpointEnvioStatus":""})");
  // IntervaloLeituraPesoMonitoraManual is absent from kArquivo, so the GET shows its read default
  // of 300.
  EXPECT_EQ(TServiceController::GetService(teste::ContextoDoTeste()).corpo,
            R"({"Versao":")" + VersaoExecutavel() +
                R"(","AtivarLog":true,"MonitorarBalancaManual":false,)"
                R"("IntervaloLeituraPesoMonitoraManual":300,"IntervaloPosEnvioPesoAPI":1500,)"
                R"("IntervaloVerificaBalanca":5000,"PeriodoArmazenamentoLog":15})");
}

TEST_F(Controladores, ServiceComObjetoVazioTomaOsPadroesEGravaSoASecao) {
  // An empty object is accepted. Booleans missing from the body become false, whereas a load
  // treats a missing AtivarLog as true. The rewrite replaces only the [Service] section and keeps
  // the other sections byte for byte.
  auto r = TServiceController::CadastrarService(teste::ContextoDoTeste(), "{}");
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.corpo, R"({"mensagem":"Configura\u00E7\u00E3o do Service salva com sucesso."})");
  auto s = teste::ContextoDoTeste().ConfigService.Copia();
  EXPECT_FALSE(s.AtivarLog);
  EXPECT_FALSE(s.MonitorarBalancaManual);
  EXPECT_EQ(s.IntervaloLeituraPesoMonitoraManual, 300);
  EXPECT_EQ(s.Porta, 50994);
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI),
            "[Service]\nPorta=50994\nAtivarLog=N\nMonitorarBalancaManual=N\n"
            "IntervaloLeituraPesoMonitoraManual=300\nIntervaloPosEnvioPesoAPI=1500\n"
            "IntervaloVerificaBalanca=5000\nPeriodoArmazenamentoLog=15\n"
            "[Balanca]\nIdBalanca=B1\nModelo=2\nPorta=COM3\n"
            "[Webhook]\nURL=http://h/\nToken=t/k\n");
}

TEST_F(Controladores, ConversoesDosMembros) {
  struct Caso {
    const char* corpo;
    int status;
    bool ativarLog;
    int intervalo;
  };
  // Booleans accept true and false, numbers (0 is false, 2.5 is true) and the texts "True",
  // "false" and "1". Integers accept whole numbers and numeric strings, and null or a negative
  // value takes the default 1500. Member names must match in case, so "ativarlog" is ignored.
  // "sim", arrays, fractions, booleans as integers, unreadable text and values beyond the integer
  // range all answer 500.
  const Caso casos[] = {
      {R"({"AtivarLog":true,"IntervaloPosEnvioPesoAPI":12})", 201, true, 12},
      {R"({"AtivarLog":false,"IntervaloPosEnvioPesoAPI":"700"})", 201, false, 700},
      {R"({"AtivarLog":0,"IntervaloPosEnvioPesoAPI":null})", 201, false, 1500},
      {R"({"AtivarLog":2.5,"IntervaloPosEnvioPesoAPI":-3})", 201, true, 1500},
      {R"({"AtivarLog":"True"})", 201, true, 1500},
      {R"({"AtivarLog":"false"})", 201, false, 1500},
      {R"({"AtivarLog":"1"})", 201, true, 1500},
      {R"({"ativarlog":true})", 201, false, 1500},
      {R"({"AtivarLog":"sim"})", 500, false, 0},
      {R"({"AtivarLog":[]})", 500, false, 0},
      {R"({"IntervaloPosEnvioPesoAPI":1.5})", 500, false, 0},
      {R"({"IntervaloPosEnvioPesoAPI":"abc"})", 500, false, 0},
      {R"({"IntervaloPosEnvioPesoAPI":true})", 500, false, 0},
      {R"({"IntervaloPosEnvioPesoAPI":99999999999})", 500, false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.corpo);
    auto r = TServiceController::CadastrarService(teste::ContextoDoTeste(), c.corpo);
    EXPECT_EQ(r.status, c.status) << r.corpo;
    // A refused body must answer with an "erro" object; stored values are not checked for these
    // cases.
    if (c.status != 201) {
      EXPECT_TRUE(r.corpo.starts_with(R"({"erro":")")) << r.corpo;
      continue;
    }
    EXPECT_EQ(teste::ContextoDoTeste().ConfigService.Copia().AtivarLog, c.ativarLog);
    EXPECT_EQ(teste::ContextoDoTeste().ConfigService.Copia().IntervaloPosEnvioPesoAPI, c.intervalo);
  }
}

TEST_F(Controladores, BalancaAplicaPadroesEResponde201NaFormaSimples) {
  // The body mixes a string BaudRate, a blank terminator, a negative interval and a zero
  // tolerance. It also sends Status and Ocupacao, which the save does not take.
  auto r = TBalancaController::CadastrarBalanca(
      teste::ContextoDoTeste(), teste::ServicoDoTeste().Balanca(),
      R"({"IdBalanca":"balança","Modelo":2,"Porta":" COM4 ","BaudRate":"19200",)"
      R"("CaracterTerminator":"   ","IntervaloMonitorarMs":-5,"MargemToleranciaPesoKG":0,)"
      R"("Status":"x","Ocupacao":"y"})");
  ASSERT_EQ(r.status, 201) << r.corpo;
  auto b = teste::ContextoDoTeste().ConfigBalanca.Copia();
  // PortaOld keeps the port that was in force before the save, COM3 from kArquivo.
  EXPECT_EQ(b.PortaOld, "COM3");
  EXPECT_EQ(b.Porta, "COM4") << "trimmed as the next start would read it";
  EXPECT_EQ(b.BaudRate, 19200);
  EXPECT_EQ(b.IntervaloMonitorarMs, 200);
  // A zero tolerance sent through the API becomes 0.0029999, not the 0.0029 that a load uses, and
  // that is the value written to the file.
  EXPECT_EQ(b.MargemToleranciaPesoKG, 0.0029999);
  EXPECT_EQ(b.CaracterTerminator, "#3");
  EXPECT_EQ(b.CharCaracterTerminator, 3);
  EXPECT_EQ(b.Status, "");
  EXPECT_TRUE(r.corpo.starts_with(R"({"IdBalanca":"balança","Modelo":2,"Porta":"COM4",)"))
      << r.corpo;
  EXPECT_TRUE(r.corpo.ends_with(
      R"("CaracterTerminator":"#3","LeituraRapida":false,"mensagem":"Configuração da balança salva com sucesso."})"))
      << r.corpo;
  auto arquivo = LerArquivo(teste::ContextoDoTeste().ArqConfigINI);
  EXPECT_NE(arquivo.find("MargemToleranciaPesoKG=0.0029999\n"), std::string::npos) << arquivo;
  EXPECT_NE(arquivo.find("[Balanca]\nIdBalanca=balança\nModelo=2\nPorta=COM4\nBaudRate=19200\n"),
            std::string::npos)
      << arquivo;
  // The pause taken for the save is lifted once the save ends.
  EXPECT_FALSE(teste::ContextoDoTeste().ServicoPausado);
}

TEST_F(Controladores, TipoErradoNoFimDoCorpoNaoMudaNemAMemoriaNemOArquivo) {
  const TConfigBalanca antes = teste::ContextoDoTeste().ConfigBalanca.Copia();
  // BaudRate is the last member, read after IdBalanca, Modelo and Porta. Its bad value must stop
  // all of them from reaching memory or the file.
  auto r = TBalancaController::CadastrarBalanca(
      teste::ContextoDoTeste(), teste::ServicoDoTeste().Balanca(),
      R"({"IdBalanca":"nova","Modelo":5,"Porta":"COM9","BaudRate":"rapido"})");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.corpo,
            R"({"erro":"'rapido' n\u00E3o \u00E9 um valor inteiro v\u00E1lido para BaudRate."})");
  auto b = teste::ContextoDoTeste().ConfigBalanca.Copia();
  EXPECT_EQ(b.IdBalanca, antes.IdBalanca);
  EXPECT_EQ(b.Modelo, antes.Modelo);
  EXPECT_EQ(b.Porta, antes.Porta);
  EXPECT_EQ(b.PortaOld, antes.PortaOld);
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI), kArquivo);
}

// A POST comes from the network: its port may lead to a scale, never to a file or a printer.
TEST(PortaDaApi, SoVazioSerialOuTcp) {
  // Accepted forms are /dev serial device names, /dev/serial/by-id links, COM with a number from
  // 1, and TCP with a host and an optional port. COM and TCP are accepted in either letter case.
  for (const char* aceita :
       {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyACM12", "/dev/ttymxc1", "/dev/ttyAMA",
        "/dev/serial/by-id/usb-FTDI_FT232R_A9-if00-port0", "COM1", "com12", "TCP:192.168.0.10",
        "TCP:balanca.loja:9600", "tcp:10.0.0.1:1"})
    EXPECT_TRUE(PortaSerialOuTcp(aceita)) << aceita;
  // Refused forms are other device schemes and plain files, a bare /dev/tty or console, paths that
  // climb with "..", COM0, COM with no number or with trailing text, and TCP with no host, an
  // empty port, port 0, a port above 65535 or a path after the host.
  for (const char* recusada : {"FILE:/tmp/x",
                               "/tmp/x.txt",
                               "relatorio.TXT",
                               "RAW:impressora",
                               "*",
                               "LPT1",
                               "USB:lp0",
                               "NULL",
                               "DLL:x",
                               "BTH:aa",
                               "/dev/sda",
                               "/dev/tty",
                               "/dev/tty1",
                               "/dev/watchdog",
                               "/dev/ttyUSB0/../sda",
                               "/dev/serial/by-id/../../sda",
                               "/dev/serial/by-id/",
                               "COM0",
                               "COM",
                               "COM1x",
                               "TCP:",
                               "TCP::80",
                               "TCP:h:",
                               "TCP:h:0",
                               "TCP:h:65536",
                               "TCP:h:123456",
                               "TCP:h/x",
                               "\\\\.\\COM1",
                               "qualquer"})
    EXPECT_FALSE(PortaSerialOuTcp(recusada)) << recusada;
}

TEST_F(Controladores, PortaQueNaoLevaABalancaERecusadaSemTocarEmNada) {
  const TConfigBalanca antes = teste::ContextoDoTeste().ConfigBalanca.Copia();
  // Each refused port, including a bare number, answers 400 in JSON, saying the port is not
  // accepted by the API. IdBalanca, Porta and PortaOld stay as they were, so no member of the body
  // is applied.
  for (const char* porta : {"FILE:/tmp/tarvex_invasor", "RAW:lp", "*", "LPT1", "NULL", "12"}) {
    const std::string corpo =
        std::string(R"({"IdBalanca":"invasor","Modelo":5,"Porta":")") + porta + R"("})";
    auto r = TBalancaController::CadastrarBalanca(teste::ContextoDoTeste(),
                                                  teste::ServicoDoTeste().Balanca(), corpo);
    EXPECT_EQ(r.status, 400) << porta;
    EXPECT_EQ(r.tipo, "application/json");
    EXPECT_NE(r.corpo.find(R"(n\u00E3o \u00E9 aceita pela API)"), std::string::npos) << r.corpo;
    const TConfigBalanca depois = teste::ContextoDoTeste().ConfigBalanca.Copia();
    EXPECT_EQ(depois.IdBalanca, antes.IdBalanca);
    EXPECT_EQ(depois.Porta, antes.Porta);
    EXPECT_EQ(depois.PortaOld, antes.PortaOld);
  }
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI), kArquivo);
  // A number is not a port either, whatever its type in the body.
  EXPECT_EQ(TBalancaController::CadastrarBalanca(
                teste::ContextoDoTeste(), teste::ServicoDoTeste().Balanca(), R"({"Porta":7})")
                .status,
            400);
  // Empty (the port search), blanks and the kinds a scale uses are saved as before.
  for (const char* porta : {"", "  ", " COM4 ", "/dev/ttyUSB1", "TCP:127.0.0.1:9100"}) {
    // Accepted ports are stored trimmed: " COM4 " becomes COM4 and blanks become empty.
    auto r = TBalancaController::CadastrarBalanca(teste::ContextoDoTeste(),
                                                  teste::ServicoDoTeste().Balanca(),
                                                  std::string(R"({"Porta":")") + porta + R"("})");
    EXPECT_EQ(r.status, 201) << porta;
    EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().Porta, Aparar(porta));
  }
}

TEST_F(Controladores, CorpoInvalidoVazioOuNaoObjeto) {
  // A body that is not valid JSON answers 400 with the plain text "JSON inválido." under the JSON
  // type. Valid JSON that is not an object instead throws CorpoNaoObjeto out of the controller.
  for (const char* corpo : {"", "{", "nao json", "{\"a\":}"}) {
    auto r = TWebhookController::CadastrarWebhook(teste::ContextoDoTeste(), corpo);
    EXPECT_EQ(r.status, 400) << corpo;
    EXPECT_EQ(r.corpo, "JSON inválido.");
    EXPECT_EQ(r.tipo, "application/json");
  }
  for (const char* corpo : {"[]", "12", "\"texto\"", "null"})
    EXPECT_THROW(TWebhookController::CadastrarWebhook(teste::ContextoDoTeste(), corpo),
                 CorpoNaoObjeto)
        << corpo;
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI), kArquivo);
}

TEST_F(Controladores, ArquivoSomenteLeituraDa500ETiraAPausa) {
  ::chmod(teste::ContextoDoTeste().ArqConfigINI.c_str(), 0444);
  // With the file read-only the save answers 500 naming "somente leitura". The pause it took is
  // lifted, memory keeps B1 and the file is unchanged. The webhook save below fails in the same
  // way.
  auto r = TBalancaController::CadastrarBalanca(
      teste::ContextoDoTeste(), teste::ServicoDoTeste().Balanca(), R"({"IdBalanca":"x"})");
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.corpo.find("somente leitura"), std::string::npos) << r.corpo;
  EXPECT_FALSE(teste::ContextoDoTeste().ServicoPausado);
  EXPECT_EQ(teste::ContextoDoTeste().ConfigBalanca.Copia().IdBalanca, "B1")
      << "applied although the file refused it";
  EXPECT_EQ(LerArquivo(teste::ContextoDoTeste().ArqConfigINI), kArquivo);
  EXPECT_EQ(TWebhookController::CadastrarWebhook(teste::ContextoDoTeste(), "{}").status, 500);
}

// A save lifts only its own pause: the operator's holds, and saves under way hold theirs.
TEST_F(Controladores, SalvamentoDevolveAPausaQueEncontrou) {
  // The operator's pause is taken before the save and must still be in force after it.
  PausarServico(teste::ContextoDoTeste());
  EXPECT_EQ(TBalancaController::CadastrarBalanca(
                teste::ContextoDoTeste(), teste::ServicoDoTeste().Balanca(), R"({"IdBalanca":"x"})")
                .status,
            201);
  EXPECT_TRUE(teste::ContextoDoTeste().ServicoPausado)
      << "the operator's pause ended with the save";
  ContinuarServico(teste::ContextoDoTeste());
  EXPECT_FALSE(teste::ContextoDoTeste().ServicoPausado);

  // Save pauses are counted. Two starts and one end leave the service paused. Ending the second
  // start while the operator's pause is on still leaves it paused until ContinuarServico.
  IniciarPausaDeSalvamento(teste::ContextoDoTeste());
  IniciarPausaDeSalvamento(teste::ContextoDoTeste());
  EncerrarPausaDeSalvamento(teste::ContextoDoTeste());
  EXPECT_TRUE(teste::ContextoDoTeste().ServicoPausado) << "one save ended while the other ran";
  PausarServico(teste::ContextoDoTeste());
  EncerrarPausaDeSalvamento(teste::ContextoDoTeste());
  EXPECT_TRUE(teste::ContextoDoTeste().ServicoPausado);
  ContinuarServico(teste::ContextoDoTeste());
  EXPECT_FALSE(teste::ContextoDoTeste().ServicoPausado);
}

// The state a save may change: what every GET answers, the MQTT password a GET masks, the file.
struct Estado {
  // Captured in full before and after a save, so that one comparison proves nothing changed.
  // senhaMqtt is read from memory because the GET masks it.
  std::string balanca, webhook, service, mqtt, senhaMqtt, arquivo;
  bool operator==(const Estado&) const = default;
};

// Collects every GET body, the MQTT password from memory and the INI file as it is on disk.
Estado EstadoAtual() {
  return {TBalancaController::GetBalanca(teste::ContextoDoTeste()).corpo,
          TWebhookController::GetWebhook(teste::ContextoDoTeste()).corpo,
          TServiceController::GetService(teste::ContextoDoTeste()).corpo,
          TMqttController::GetMqtt(teste::ContextoDoTeste()).corpo,
          teste::ContextoDoTeste().ConfigMqtt.Copia().Senha,
          LerArquivo(teste::ContextoDoTeste().ArqConfigINI)};
}

// Lets gtest print an Estado in failure messages; the password is left out of the printout.
void PrintTo(const Estado& e, std::ostream* os) {
  *os << e.balanca << "\n" << e.webhook << "\n" << e.service << "\n" << e.mqtt << "\n" << e.arquivo;
}

using Cadastro = RespostaApi (*)(ContextoServico&, const std::string&);

// The scale's save as the other sections' saves are called, on the test service's scale service.
RespostaApi CadastrarBalanca(ContextoServico& contexto, const std::string& corpo) {
  // Gives the scale save the same signature as the other sections' saves so it fits the Cadastro
  // tables.
  return TBalancaController::CadastrarBalanca(contexto, teste::ServicoDoTeste().Balanca(), corpo);
}

// A save that fails, for whatever reason and however late in the body, leaves the running
// configuration and the file as they were: a refused URL is never the one the webhook uses.
TEST_F(Controladores, SalvamentoQueFalhaNaoMudaNemAMemoriaNemOArquivo) {
  struct Caso {
    const char* nome;
    Cadastro cadastrar;
    std::string corpo;
    int status;
    const char* motivo;
  };
  // Each case names a reason the answer must contain. A CR or LF in a value could start new lines
  // or a section in the INI, and NUL or control characters are refused. A 3000-byte token is over
  // the limit that the 2047-byte token in the reload test stays within. A wrong type in the last
  // member fails only after the earlier members were read.
  const Caso casos[] = {
      {"CR LF num valor", &TWebhookController::CadastrarWebhook,
       R"({"IdIntegracao":"novo","URL":"http://h\r\n05-01-25 10:00:00 - Servi\u00E7o Stop"})", 400,
       "quebra de linha"},
      {"LF que abriria uma secao", &TWebhookController::CadastrarWebhook,
       R"({"URL":"http://h\n[Service]\nPorta=1"})", 400, "quebra de linha"},
      {"NUL", &TWebhookController::CadastrarWebhook, R"({"URL":"http://novo","Token":"a\u0000b"})",
       400, "caractere nulo"},
      {"token longo demais", &TWebhookController::CadastrarWebhook,
       R"({"URL":"http://novo","Token":")" + std::string(3000, 't') + R"("})", 400, "3000 bytes"},
      {"tipo errado no fim", &TServiceController::CadastrarService,
       R"({"AtivarLog":false,"IntervaloPosEnvioPesoAPI":9,"PeriodoArmazenamentoLog":"abc"})", 500,
       "PeriodoArmazenamentoLog"},
      {"tipo errado no fim do mqtt", &TMqttController::CadastrarMqtt,
       R"({"Usuario":"outro","Senha":"nova","Comandos":"talvez"})", 500, "Comandos"},
      {"IdBalanca com controle", &CadastrarBalanca, R"({"IdBalanca":"caixa\u00011","Modelo":5})",
       400, "IdBalanca"},
      {"topico com controle", &TMqttController::CadastrarMqtt,
       R"({"Usuario":"outro","Topico":"loja/\u001b[2Jcaixa"})", 400, "Topico"},
  };
  // The whole state is compared, so a change to any section, to the password or to the file is
  // caught.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Estado antes = EstadoAtual();
    const RespostaApi r = c.cadastrar(teste::ContextoDoTeste(), c.corpo);
    EXPECT_EQ(r.status, c.status) << r.corpo;
    EXPECT_NE(r.corpo.find(c.motivo), std::string::npos) << r.corpo;
    EXPECT_EQ(EstadoAtual(), antes);
  }
  // The file that cannot be written: every section refuses, and none applies.
  ::chmod(teste::ContextoDoTeste().ArqConfigINI.c_str(), 0444);
  // With the file read-only, every section's save answers 500 and changes neither memory nor the
  // file. No pause is left behind afterwards.
  for (auto [cadastrar, corpo] :
       {std::pair<Cadastro, const char*>{&TWebhookController::CadastrarWebhook,
                                         R"({"URL":"http://novo"})"},
        {&TServiceController::CadastrarService, R"({"AtivarLog":false})"},
        {&TMqttController::CadastrarMqtt, R"({"Usuario":"outro"})"},
        {&CadastrarBalanca, R"({"IdBalanca":"outra"})"}}) {
    SCOPED_TRACE(corpo);
    const Estado antes = EstadoAtual();
    EXPECT_EQ(cadastrar(teste::ContextoDoTeste(), corpo).status, 500);
    EXPECT_EQ(EstadoAtual(), antes);
  }
  EXPECT_FALSE(teste::ContextoDoTeste().ServicoPausado);
}

// What a save answers 201 for is what the next start reads: the table saves, restarts the
// configuration from the file as a start does, and compares every GET.
TEST_F(Controladores, ValoresSalvosVoltamIguaisDepoisDeReiniciar) {
  struct Caso {
    const char* nome;
    Cadastro cadastrar;
    std::string corpo;
  };
  // Values whose quotes, tabs, accents, leading or trailing blanks, or ';' and '#' in a URL must
  // survive being written to the INI and read back, plus a token of 2047 bytes.
  const Caso casos[] = {
      {"token no limite", &TWebhookController::CadastrarWebhook,
       R"({"Token":")" + std::string(2047, 'k') + R"(","URL":"http://h/a?b=c;d#e"})"},
      {"tab e acentos", &TWebhookController::CadastrarWebhook,
       R"({"Token":"\tsenha\u00E7\t","URL":"http://h/a\"b\""})"},
      {"aspas e brancos nas pontas", &TWebhookController::CadastrarWebhook,
       R"({"IdIntegracao":"\"pw\" ","Token":" pw ","EndpointEnvioPeso":"'p'",)"
       R"("EndpointEnvioStatus":"\"\"","URL":"\""})"},
      {"balanca", &CadastrarBalanca,
       R"({"IdBalanca":" caixa 1 ","Modelo":2,"Porta":" COM4 ","BaudRate":"19200",)"
       R"("CaracterTerminator":" #13 ","MargemToleranciaPesoKG":0.0125,"PesoMinimoEnvioKG":0.3})"},
      {"terminador de um caractere", &CadastrarBalanca,
       R"({"IdBalanca":"'B1'","CaracterTerminator":"|"})"},
      {"mqtt", &TMqttController::CadastrarMqtt,
       R"({"Usuario":" loja ","Senha":"\"s3nha\"","Topico":"loja/caixa 1"})"},
      {"service", &TServiceController::CadastrarService,
       R"({"AtivarLog":true,"MonitorarBalancaManual":false,"IntervaloVerificaBalanca":7000})"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const RespostaApi r = c.cadastrar(teste::ContextoDoTeste(), c.corpo);
    // ASSERT stops the test on a refused save, since the reload comparison would then check
    // nothing that was saved.
    ASSERT_EQ(r.status, 201) << r.corpo;
    const Estado salvo = EstadoAtual();
    // Clearing all four configs before CarregarConfig makes the reload read only from the file, as
    // a fresh start does.
    teste::ContextoDoTeste().ConfigService.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
    teste::ContextoDoTeste().ConfigMqtt.Definir({});
    CarregarConfig(teste::ContextoDoTeste());
    EXPECT_EQ(EstadoAtual(), salvo);
  }
  // The last save of each section is the one in force.
  EXPECT_EQ(teste::ContextoDoTeste().ConfigWebHook.Copia().IdIntegracao, "\"pw\" ");
  EXPECT_EQ(teste::ContextoDoTeste().ConfigMqtt.Copia().Senha, "\"s3nha\"");
}

TEST_F(Controladores, WebhookSalvoRespondeEscapadoEEscreveRelatorioDeAtualizacao) {
  // A webhook save writes its section in the order URL, Token, IdIntegracao, EndpointEnvioPeso,
  // EndpointEnvioStatus. Members missing from the body are written empty, and the save logs a
  // parameters-updated entry.
  auto r = TWebhookController::CadastrarWebhook(
      teste::ContextoDoTeste(),
      R"({"IdIntegracao":"I","URL":"http://novo","Token":"abc","EndpointEnvioPeso":"/p"})");
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.corpo, R"({"mensagem":"Configura\u00E7\u00E3o do Webhook salva com sucesso."})");
  EXPECT_NE(
      LerArquivo(teste::ContextoDoTeste().ArqConfigINI)
          .find("[Webhook]\nURL=http://novo\nToken=abc\nIdIntegracao=I\nEndpointEnvioPeso=/p\n"
                "EndpointEnvioStatus=\n"),
      std::string::npos);
  // The log is flushed before today's file is read, so the entry is on disk when the check runs.
  DescarregarLog(teste::ContextoDoTeste());
  auto log = LerArquivo(teste::ContextoDoTeste().LogServico.Obter()->ArquivoDoDia());
  EXPECT_NE(log.find("PARÂMETROS ATUALIZADOS"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
