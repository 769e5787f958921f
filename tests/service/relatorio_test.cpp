/*
 * Runs the service's start-up as far as its parameter report and checks the report line by line,
 * along with the logger behind it. The fixture points the shared test context at a fresh folder
 * and clears the scale and webhook config. Relatar creates the default config, loads it, creates
 * the logger and writes the report, in that order. Mensagens flushes the day's log and strips the
 * 20-character time stamp from each line. Other tests cover regional separators, the warning for a
 * world-readable token, a log that is switched off, escaped control characters, the weight status
 * texts, and logging from several threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

#include "base/regional.h"
#include "service/aplicacao/inicializar.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/nucleo/textos.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;
using teste::Linhas;

// The service as far as its report: paths in a fresh folder, config, logger.
class Relatorio : public ::testing::Test {
 protected:
  void SetUp() override {
    // Regional settings are process-wide, so both SetUp and TearDown reset them, and one test's
    // separators cannot reach another.
    DefinirRegional(Regional{});
    teste::ContextoDoTeste().DirConfigurado = pasta.Caminho().string();
    DefinirCaminhos(teste::ContextoDoTeste());
    teste::ContextoDoTeste().NomeServico = "TarvexService";
    GarantirPastaLogs(teste::ContextoDoTeste());
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
  }
  void TearDown() override {
    teste::ContextoDoTeste().LogServico.Retirar();
    DefinirRegional(Regional{});
  }

  // The day's log without the time stamps.
  std::vector<std::string> Mensagens() {
    auto logger = teste::ContextoDoTeste().LogServico.Obter();
    logger->Descarregar();
    std::vector<std::string> mensagens;
    for (const auto& linha : Linhas(LerArquivo(logger->ArquivoDoDia()))) {
      // Checks the stamp's shape, "dd-dd-dd dd.dd.dd - ". The regex '.' also accepts ':' or a
      // regional time separator.
      EXPECT_TRUE(
          std::regex_match(linha.substr(0, 20), std::regex(R"(\d\d-\d\d-\d\d \d\d.\d\d.\d\d - )")))
          << linha;
      mensagens.push_back(linha.substr(20));
    }
    return mensagens;
  }

  // The start-up as far as the report.
  static void Relatar() {
    // On an empty folder this writes the defaults. When a test has already written config.ini, the
    // test expects its own values in the report.
    CriarConfigPadrao(teste::ContextoDoTeste());
    CarregarConfig(teste::ContextoDoTeste());
    CriarLogger(teste::ContextoDoTeste());
    // false asks for the start-up header. true asks for the "parameters updated" header used in
    // the regional test.
    ExibirParametros(teste::ContextoDoTeste(), false);
  }

  teste::PastaTemporaria pasta;
};

// Every frame line of the report is 96 characters wide.
const std::string kAsteriscos(96, '*');
const std::string kHifens(96, '-');

// The whole report for an empty folder: the default port 50994, the defaults of each section, four
// ERRO lines for what is missing, and the Swagger link.
std::vector<std::string> RelatorioDeInstalacaoNova() {
  return {
      kAsteriscos,
      "****************************INÍCIO DO SERVIÇO - PARAMETRIZAÇÃO "
      "ATUAL****************************",
      kHifens,
      "[SERVIÇO]",
      "  Porta do serviço: 50994",
      "  Ativar log: True",
      "  Monitoramento manual da balança: False",
      "  Intervalo entre Leituras de Peso: 500",
      "  Tempo de Espera Após Envio do Peso: 1500",
      "[BALANÇA]",
      "  ID da Balança: ",
      "  Modelo da Balança: 0",
      "  Porta da Balança: ",
      "  BaudRate: 9600",
      "  DataBits: 8",
      "  Parity: 0",
      "  StopBits: 0",
      "  HandShake: 0",
      "  Ativar Log Txt: False",
      "  Monitorar Balança: False",
      "  Intervalo de Monitoramento (ms): 200",
      "  Quantidade Tentativas Leitura Peso quando Erro: 3",
      "  Intervalo entre as Tentativas de Leitura: 1000",
      "  Comparar peso Anterior Diferente do Atual para Enviar: False",
      "  Margem de Tolerância para Variação de Peso: 0.0029",
      "  Peso minimo para ser enviado a API: 0.005",
      "  Quantidade Consistir Zero (Monitorar Peso): 2",
      "  Caracter Terminator: #3",
      "  Leitura Rápida (fim da resposta): False",
      "[WEBHOOK]",
      "  ID de Integração WebHook: ",
      "  URL WebHook: ",
      "  Token WebHook: ",
      "  Endpoint para Envio do Peso: ",
      "  Endpoint para Envio do Status da Balança: ",
      kAsteriscos,
      "**********CONFIGURAÇÕES ESSENCIAIS AUSENTES - O SERVIÇO PODE NÃO FUNCIONAR "
      "CORRETAMENTE*********",
      kHifens,
      "ERRO: Nenhum Modelo de balança foi configurado. O serviço não conseguirá se comunicar com a "
      "balança.",
      "ERRO: Nenhuma Porta de balança foi configurado. O serviço não conseguirá se comunicar com a "
      "balança.",
      "ERRO: A URL do WebHook para envio de peso não foi configurada. O monitoramento não será "
      "funcional.",
      "ERRO: A Endpoint para Envio do Peso do WebHook não foi configurada. O monitoramento não "
      "será "
      "funcional.",
      kAsteriscos,
      "Acesso ao Swagger: http://localhost:50994//swagger/doc/html#/",
      kAsteriscos,
  };
}

TEST_F(Relatorio, InstalacaoNovaLinhaALinha) {
  Relatar();
  EXPECT_EQ(Mensagens(), RelatorioDeInstalacaoNova());
}

// Porta=0 adds the only ERRO line and leaves out the Swagger link. The model, scale port, URL and
// endpoint are all set, so no other error is expected.
TEST_F(Relatorio, ConfiguracaoCompletaComLogDaBalancaESemPorta) {
  GravarArquivo(teste::ContextoDoTeste().ArqConfigINI,
                "[Service]\nPorta=0\n"
                "[Balanca]\nModelo=2\nPorta=TCP:127.0.0.1:9100\nAtivarLogTxt=S\n"
                "CaracterTerminator=|\nMargemToleranciaPesoKG=1234.5\n"
                "[Webhook]\nURL=http://h\nEndpointEnvioPeso=/peso\nToken=segredo\n");
  Relatar();
  auto m = Mensagens();
  auto tem = [&](const std::string& texto) {
    return std::find(m.begin(), m.end(), texto) != m.end();
  };
  EXPECT_TRUE(
      tem("  Arquivo de Log da Balança: " + teste::ContextoDoTeste().DirLogs + "logBal.txt"));
  // The configured '|' is expected to show as nothing after the colon.
  EXPECT_TRUE(tem("  Caracter Terminator: "));
  // The webhook's bearer token is a secret like the others: the report says it is set, no more.
  EXPECT_TRUE(tem("  Token WebHook: ******** (definido)"));
  EXPECT_TRUE(std::none_of(m.begin(), m.end(), [](const std::string& linha) {
    return linha.find("segredo") != std::string::npos;
  }));
  // With the default regional settings, 1234.5 is written with a thousands separator and four
  // decimals.
  EXPECT_TRUE(tem("  Margem de Tolerância para Variação de Peso: 1,234.5000"));
  EXPECT_TRUE(
      tem("ERRO: A Porta do serviço não foi definida. Defina um valor válido para permitir a "
          "comunicação."));
  EXPECT_FALSE(
      tem("ERRO: Nenhum Modelo de balança foi configurado. O serviço não conseguirá se "
          "comunicar com a balança."));
  EXPECT_EQ(std::count_if(m.begin(), m.end(),
                          [](const std::string& l) { return l.rfind("ERRO:", 0) == 0; }),
            1);
  // With no Swagger line, the report ends on its closing frame.
  EXPECT_EQ(m.back(), kAsteriscos);
  EXPECT_EQ(std::count_if(m.begin(), m.end(),
                          [](const std::string& l) { return l.find("Swagger") != l.npos; }),
            0);
}

// Every scale field is set. The log-file line comes right after the monitoring interval,
// TimeOutLePeso is not reported, and the minimum weight gets three decimals.
TEST_F(Relatorio, SecaoDaBalancaComOArquivoDeLogNoSeuLugar) {
  GravarArquivo(teste::ContextoDoTeste().ArqConfigINI,
                "[Balanca]\nIdBalanca=B1\nModelo=2\nPorta=COM3\nBaudRate=4800\nDataBits=7\n"
                "Parity=1\nStopBits=2\nHandShake=3\nAtivarLogTxt=S\nMonitorarBalanca=S\n"
                "IntervaloMonitorarMs=150\nQtdTentativasLeituraErro=4\n"
                "IntervaloTentativasLeitura=900\nCompararPesoAnterior=S\n"
                "QtdConsistirPesoZeroMonitor=5\nCaracterTerminator=#13\n"
                "MargemToleranciaPesoKG=0.0125\nPesoMinimoEnvioKG=0.5\nTimeOutLePeso=2500\n");
  Relatar();
  auto m = Mensagens();
  auto inicio = std::find(m.begin(), m.end(), "[BALANÇA]");
  auto fim = std::find(m.begin(), m.end(), "[WEBHOOK]");
  ASSERT_LT(inicio, fim);
  EXPECT_EQ(std::vector<std::string>(inicio, fim),
            (std::vector<std::string>{
                "[BALANÇA]",
                "  ID da Balança: B1",
                "  Modelo da Balança: 2",
                "  Porta da Balança: COM3",
                "  BaudRate: 4800",
                "  DataBits: 7",
                "  Parity: 1",
                "  StopBits: 2",
                "  HandShake: 3",
                "  Ativar Log Txt: True",
                "  Monitorar Balança: True",
                "  Intervalo de Monitoramento (ms): 150",
                "  Arquivo de Log da Balança: " + teste::ContextoDoTeste().DirLogs + "logBal.txt",
                "  Quantidade Tentativas Leitura Peso quando Erro: 4",
                "  Intervalo entre as Tentativas de Leitura: 900",
                "  Comparar peso Anterior Diferente do Atual para Enviar: True",
                "  Margem de Tolerância para Variação de Peso: 0.0125",
                "  Peso minimo para ser enviado a API: 0.500",
                "  Quantidade Consistir Zero (Monitorar Peso): 5",
                "  Caracter Terminator: #13",
                "  Leitura Rápida (fim da resposta): False",
            }));
}

TEST_F(Relatorio, CabecalhoDeAtualizacaoESeparadoresRegionais) {
  // Comma for decimals and dot for thousands. The report is written twice, so each decimal line
  // appears twice, both with commas.
  DefinirRegional(Regional{',', '.', '/', ':'});
  Relatar();
  ExibirParametros(teste::ContextoDoTeste(), true);
  auto m = Mensagens();
  EXPECT_EQ(std::count(m.begin(), m.end(),
                       "*************************PARÂMETROS ATUALIZADOS - PARAMETRIZAÇÃO "
                       "ATUAL**************************"),
            1);
  EXPECT_EQ(std::count(m.begin(), m.end(), "  Margem de Tolerância para Variação de Peso: 0,0029"),
            2);
  EXPECT_EQ(std::count(m.begin(), m.end(), "  Peso minimo para ser enviado a API: 0,005"), 2);
}

// A file every local user can read gives its tokens away: the report says so in one line, and
// only then.
TEST_F(Relatorio, ArquivoComTokenLegivelPorTodosGanhaUmaLinha) {
  const std::string aviso = "AVISO: " + teste::ContextoDoTeste().ArqConfigINI +
                            " guarda tokens de acesso e pode ser lido por qualquer usuário desta "
                            "máquina. Para restringi-lo: chmod o-rwx " +
                            teste::ContextoDoTeste().ArqConfigINI;
  struct Caso {
    const char* conteudo;
    mode_t modo;
    mode_t pasta;
    bool avisa;
  };
  // A warning needs a token, a file others can read, and a folder others can enter. 0604 in 0711
  // warns; a folder at 0750 keeps others out, so there is no warning. A file without a token never
  // warns.
  const Caso casos[] = {
      {"[Service]\nTokenAPI=s3gr3d0\n", 0644, 0755, true},
      {"[Webhook]\nToken=abc\n", 0604, 0711, true},
      {"[Service]\nTokenAPI=s3gr3d0\n", 0640, 0755, false},
      {"[Service]\nTokenAPI=s3gr3d0\n", 0644, 0750, false},
      {"[Service]\nPorta=50994\n", 0644, 0755, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.conteudo + std::to_string(c.modo));
    GravarArquivo(teste::ContextoDoTeste().ArqConfigINI, c.conteudo);
    ::chmod(teste::ContextoDoTeste().ArqConfigINI.c_str(), c.modo);
    ::chmod(pasta.Caminho().c_str(), c.pasta);
    // Each case starts from an empty Logs folder, so the count covers only its own report.
    std::filesystem::remove_all(teste::ContextoDoTeste().DirLogs);
    GarantirPastaLogs(teste::ContextoDoTeste());
    Relatar();
    const auto m = Mensagens();
    EXPECT_EQ(std::count(m.begin(), m.end(), aviso), c.avisa ? 1 : 0);
    // Retired so that the next Relatar creates a logger reading the case's new file.
    teste::ContextoDoTeste().LogServico.Retirar();
  }
  ::chmod(pasta.Caminho().c_str(), 0700);
}

TEST_F(Relatorio, LogDesligadoNaoEscreveEGravarLogSemLoggerDescarta) {
  // Logging before any logger exists is discarded without failing.
  GravarLog(teste::ContextoDoTeste(), "antes do logger");
  GravarArquivo(teste::ContextoDoTeste().ArqConfigINI, "[Service]\nAtivarLog=N\n");
  Relatar();
  auto logger = teste::ContextoDoTeste().LogServico.Obter();
  logger->Descarregar();
  EXPECT_FALSE(std::filesystem::exists(logger->ArquivoDoDia()));

  // Switching the log on and updating the destination makes the same logger write the file, and
  // only "linha" appears there.
  teste::ContextoDoTeste().ConfigService.Alterar([](TConfigService& s) { s.AtivarLog = true; });
  AtualizarDestinoLog(teste::ContextoDoTeste());
  GravarLog(teste::ContextoDoTeste(), "linha");
  logger->Descarregar();
  auto linhas = Linhas(LerArquivo(logger->ArquivoDoDia()));
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_TRUE(linhas[0].ends_with(" - linha"));

  // After the service ends, GravarLog writes nothing.
  teste::ServicoDoTeste().Finalizar();
  GravarLog(teste::ContextoDoTeste(), "depois do fim");
  logger->Descarregar();
  EXPECT_EQ(Linhas(LerArquivo(logger->ArquivoDoDia())).size(), 1u);
}

// A value a client sent (a webhook URL, a scale id) reaches log lines as it is: its control
// characters are written escaped, so it can never add a line of its own ("Serviço Stop").
TEST_F(Relatorio, CaracteresDeControleSaemEscapadosNumaLinhaSo) {
  Relatar();
  const struct {
    std::string mensagem, escrita;
  } casos[] = {
      {"URL: http://h\r\n05-01-25 10:00:00 - Serviço Stop",
       "URL: http://h\\r\\n05-01-25 10:00:00 - Serviço Stop"},
      {"so\rCR", "so\\rCR"},
      {"so\nLF", "so\\nLF"},
      {std::string("nulo\0e", 6) + "\x01\x1b[2J\x7f\tfim", "nulo\\x00e\\x01\\x1B[2J\\x7F\\tfim"},
      {"acentos e barra C:\\Tarvex ficam", "acentos e barra C:\\Tarvex ficam"},
  };
  for (const auto& c : casos) {
    // Each message is logged once on its own and once inside a block, so both paths are shown to
    // escape.
    GravarLog(teste::ContextoDoTeste(), c.mensagem);
    BlocoDeLog bloco(teste::ContextoDoTeste());
    GravarLog(teste::ContextoDoTeste(), c.mensagem);
  }
  auto m = Mensagens();
  // The last two lines of each case, in order.
  const std::vector<std::string> ultimas(m.end() - 2 * std::size(casos), m.end());
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    EXPECT_EQ(ultimas[2 * i], casos[i].escrita);
    EXPECT_EQ(ultimas[2 * i + 1], casos[i].escrita) << "inside a block";
  }
}

TEST(TextoStatusPeso, TextosDosCodigos) {
  const std::string nome = "TarvexService";
  EXPECT_EQ(TextoStatusPeso(-10, nome), "Sobrecarga de peso");
  EXPECT_EQ(TextoStatusPeso(-2, nome), "Peso negativo");
  EXPECT_EQ(TextoStatusPeso(-1, nome), "Peso instável");
  EXPECT_EQ(TextoStatusPeso(-3, nome),
            "Falha na leitura da balança. Verifique se a comunicação com o serviço TarvexService "
            "está funcionando corretamente.");
  // A code not shown above, such as -9, gets the same text as the read failure, which carries the
  // service name.
  EXPECT_EQ(TextoStatusPeso(-9, nome), TextoStatusPeso(-3, nome));
}

TEST(Logger, LinhasDeVariasThreadsNaoSePerdem) {
  teste::PastaTemporaria pasta;
  // The folder is passed with its trailing slash, which the logger joins to the file name.
  TLogger logger(ldFile, pasta.Caminho().string() + "/", "");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 200; ++i) logger.Log("thread " + std::to_string(t));
    });
  for (auto& t : threads) t.join();
  logger.Descarregar();
  auto linhas = Linhas(LerArquivo(logger.ArquivoDoDia()));
  // 8 threads times 200 lines each.
  EXPECT_EQ(linhas.size(), 1600u);
  EXPECT_TRUE(logger.ArquivoDoDia().ends_with("_Servico.log"));
}

// Another thread logs all the time; a block opened on this one (as the failure frame and the
// report are) still reaches the file whole, in its order, with the other lines before or after it.
TEST(Logger, BlocoNaoECortadoPorLinhasDeOutraThread) {
  teste::PastaTemporaria pasta;
  auto logger = std::make_shared<TLogger>(ldFile, pasta.Caminho().string() + "/", "");
  teste::ContextoDoTeste().LogServico.Definir(logger);
  std::atomic<int> escritas{0};
  std::atomic<bool> parar{false};
  std::thread outra([&] {
    while (!parar) {
      GravarLog(teste::ContextoDoTeste(), "monitor");
      ++escritas;
    }
  });
  // Waits until the other thread has written 50 more lines, so its lines surely fall while the
  // block is open.
  auto depoisDeOutras = [&] {
    const int antes = escritas;
    while (escritas < antes + 50) std::this_thread::yield();
  };
  {
    const BlocoDeLog bloco(teste::ContextoDoTeste());
    for (const char* linha : {"bloco 1", "bloco 2", "bloco 3"}) {
      GravarLog(teste::ContextoDoTeste(), linha);
      depoisDeOutras();
    }
    {
      // A block opened inside another keeps its line in the outer block's run.
      const BlocoDeLog dentro(teste::ContextoDoTeste());
      GravarLog(teste::ContextoDoTeste(), "bloco 4");
    }
    depoisDeOutras();
  }
  depoisDeOutras();
  parar = true;
  outra.join();
  logger->Descarregar();
  // The logger is removed from the shared context before the next test can use it.
  teste::ContextoDoTeste().LogServico.Retirar();

  std::vector<std::string> mensagens;
  for (const auto& linha : Linhas(LerArquivo(logger->ArquivoDoDia())))
    mensagens.push_back(linha.substr(20));
  const std::vector<std::string> bloco = {"bloco 1", "bloco 2", "bloco 3", "bloco 4"};
  // The four block lines must appear in order, with no line of the other thread between them.
  EXPECT_NE(std::search(mensagens.begin(), mensagens.end(), bloco.begin(), bloco.end()),
            mensagens.end());
  // Every line the other thread wrote reached the file.
  EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), "monitor"), escritas.load());
}

}  // namespace
}  // namespace tarvex
