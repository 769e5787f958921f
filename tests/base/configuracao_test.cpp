/*
 * Checks the rows that describe each configuration section and the INI load and save built on
 * them. ConferirSecao walks one section's rows and order lists and requires them to agree with
 * each other, so a bad row fails a test instead of a load. The ArquivoDeConfiguracao fixture
 * resets the global regional format around each test and gives it a private folder for config.ini.
 * There Exemplo's configuration is saved, compared byte for byte and read back. Later tests cover
 * where the service's and the tool's reading rules part, a missing file, a new file, and how
 * AplicarRegra and ProblemaDoValor judge single values.
 */
#include "base/configuracao.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "base/regional.h"
#include "tests/comum/apoio.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;
using teste::PastaTemporaria;

// True when `nome` appears anywhere in the order list.
bool Lista(const OrdemChaves& ordem, std::string_view nome) {
  return std::find(ordem.begin(), ordem.end(), nome) != ordem.end();
}

// Collapsing an order into a set serves two checks below: a set smaller than its list means a key
// was listed twice, and two sets can be compared without regard to order.
std::set<std::string_view> Chaves(const OrdemChaves& ordem) {
  return {ordem.begin(), ordem.end()};
}

// What a row promises must hold for every row: a key of its own, a default of its field's type
// wherever one is used, a rule that fits the type, a report label exactly where it has a report
// line. Each order lists keys of the section's rows, each once; what is saved or posted is what
// the load reads, and the document describes the body's members. A new row or order line that
// breaks one of these fails here instead of at run time.
template <class R>
void ConferirSecao() {
  const DescricaoSecao<R>& secao = Descricao<R>();
  const Ordens& ordem = secao.Ordem;
  // Tracing the section name here and the row name inside the loop makes every failure message say
  // which section and which row broke.
  SCOPED_TRACE(secao.Nome);
  // Collects every row's key; each order list must later use only keys found here.
  std::set<std::string_view> nomes;
  for (const CampoConfig<R>& campo : secao.Campos) {
    // ASSERT ends this section's check at once, since the trace and the set insert below would
    // read a null name.
    ASSERT_NE(campo.Nome, nullptr);
    SCOPED_TRACE(campo.Nome);
    EXPECT_TRUE(nomes.insert(campo.Nome).second) << "a key of two rows";
    // The variant's index stands for the field's type (int, double, string or bool member
    // pointer), and each default must hold the same alternative.
    const auto tipo = campo.Campo.index();
    // A load default is required only for a key that is loaded, and a post default only for a key
    // that can be posted.
    if (Lista(ordem.Leitura, campo.Nome)) {
      EXPECT_EQ(campo.PadraoLeitura.index(), tipo);
    }
    if (Lista(ordem.Post, campo.Nome)) {
      EXPECT_EQ(campo.PadraoPost.index(), tipo);
    }
    // A default for a newly created file only matters when the key is loaded, so such a row must
    // also be in Leitura.
    if (campo.PadraoArquivoNovo) {
      EXPECT_EQ(campo.PadraoArquivoNovo->index(), tipo);
      EXPECT_TRUE(Lista(ordem.Leitura, campo.Nome));
    }
    // Checked both ways: a label with no report line fails, and so does a report line with no
    // label.
    EXPECT_EQ(campo.Rotulo != nullptr, Lista(ordem.Relatorio, campo.Nome));
    // Every key of the file is one a person can set from the console, with words to read.
    if (Lista(ordem.Leitura, campo.Nome)) {
      // Title and help must be both non-null and non-empty.
      EXPECT_TRUE(campo.Titulo && *campo.Titulo && campo.Ajuda && *campo.Ajuda);
      EXPECT_TRUE(ChaveAjustavel(campo));
    }
    // A list of choices, fixed or taken from the models, is allowed only on an int field.
    if (!campo.Opcoes.empty() || campo.OpcoesDosModelos) {
      EXPECT_TRUE(std::holds_alternative<int R::*>(campo.Campo));
    }
    // Lower and upper bounds are refused only on a string field.
    if (campo.Minimo || campo.Maximo) {
      EXPECT_FALSE(std::holds_alternative<std::string R::*>(campo.Campo));
    }
    // RegraLeitura is always present and is wrapped in an optional, so it shares one loop with the
    // post and tool rules, which may be absent.
    for (auto regra : {std::optional(campo.RegraLeitura), campo.RegraPost, campo.RegraFerramenta}) {
      if (!regra) continue;
      // Each rule is matched to the field types it can work on: the positive fallback to int or
      // double, the text rules to string, and the boolean parsings to bool.
      switch (*regra) {
        case Regra::Simples:
          break;
        case Regra::PositivoOuPadrao:
          EXPECT_TRUE(std::holds_alternative<int R::*>(campo.Campo) ||
                      std::holds_alternative<double R::*>(campo.Campo));
          break;
        case Regra::TextoOuPadrao:
        case Regra::Aparado:
          EXPECT_TRUE(std::holds_alternative<std::string R::*>(campo.Campo));
          break;
        case Regra::TextoParaBool:
        case Regra::SomenteS:
          EXPECT_TRUE(std::holds_alternative<bool R::*>(campo.Campo));
          break;
      }
    }
  }
  // Pointers to members let one loop visit the seven listed order lists of Ordens.
  for (auto lugar : {&Ordens::Leitura, &Ordens::GravacaoServico, &Ordens::GravacaoFerramenta,
                     &Ordens::Corpo, &Ordens::Documento, &Ordens::Post, &Ordens::Relatorio}) {
    const OrdemChaves& chaves = ordem.*lugar;
    EXPECT_EQ(Chaves(chaves).size(), chaves.size()) << "a key listed twice in one order";
    for (std::string_view chave : chaves) EXPECT_TRUE(nomes.count(chave)) << "no row " << chave;
  }
  // A key written by either program or accepted by a post must also be loaded; otherwise a saved
  // value would be lost on the next load.
  const std::set<std::string_view> lidas = Chaves(ordem.Leitura);
  for (auto lugar : {&Ordens::GravacaoServico, &Ordens::GravacaoFerramenta, &Ordens::Post})
    for (std::string_view chave : ordem.*lugar)
      EXPECT_TRUE(lidas.count(chave)) << chave << " is written or posted but never loaded";
  // The body's keys and the document's keys must be the same set; their order may differ.
  EXPECT_EQ(Chaves(ordem.Corpo), Chaves(ordem.Documento));
}

TEST(DescricaoDaConfiguracao, CadaLinhaCumpreOQuePromete) {
  ConferirSecao<TConfigService>();
  ConferirSecao<TConfigBalanca>();
  ConferirSecao<TConfigWebHook>();
}

class ArquivoDeConfiguracao : public ::testing::Test {
 protected:
  // The regional format is process-wide, so it is reset both before and after each test. That
  // keeps a test that changes it, such as the one with a comma decimal, from leaking into the
  // next.
  void SetUp() override { DefinirRegional(Regional{}); }
  void TearDown() override { DefinirRegional(Regional{}); }

  // Values differ from the defaults checked in ArquivoAusenteDaOsPadroesSemSerCriado (port 8080
  // against 50994, terminator "#13" against "#3"), so a field dropped on save or load shows up.
  static TConfiguracao Exemplo() {
    TConfiguracao c;
    // Aggregate initialization follows TConfigService's member order, so reordering those members
    // moves these values into other fields.
    c.Service = {"1.2.3.4",
                 8080,
                 false,
                 true,
                 250,
                 1600,
                 4000,
                 30,
                 "127.0.0.1",
                 "segredo",
                 "/etc/tarvex/cert.pem",
                 "/etc/tarvex/chave.pem",
                 "https://caixa.loja",
                 5000};
    c.Balanca.IdBalanca = "B1";
    c.Balanca.Modelo = 2;
    c.Balanca.Porta = "TCP:127.0.0.1:9100";
    c.Balanca.BaudRate = 19200;
    c.Balanca.DataBits = 7;
    c.Balanca.Parity = 2;
    c.Balanca.StopBits = 1;
    c.Balanca.HandShake = 3;
    c.Balanca.AtivarLogTxt = true;
    c.Balanca.MonitorarBalanca = true;
    c.Balanca.IntervaloMonitorarMs = 150;
    c.Balanca.QtdTentativasLeituraErro = 4;
    c.Balanca.IntervaloTentativasLeitura = 900;
    c.Balanca.MargemToleranciaPesoKG = 0.0125;
    c.Balanca.PesoMinimoEnvioKG = 0.5;
    c.Balanca.TimeOutLePeso = 2500;
    c.Balanca.CompararPesoAnterior = true;
    c.Balanca.QtdConsistirPesoZeroMonitor = 5;
    c.Balanca.CaracterTerminator = "#13";
    c.WebHook = {"integração", "http://127.0.0.1:8080/api", "tok", "peso", "status"};
    c.Mqtt = {"broker.loja",     8883, "caixa1", "s3nha", "/etc/tarvex/ca.pem",
              "tarvex/loja1/c1", true};
    return c;
  }

  // Each test gets its own temporary folder; config.ini in it does not exist until a test writes
  // it.
  PastaTemporaria pasta;
  const std::filesystem::path arquivo = pasta / "config.ini";
};

TEST_F(ArquivoDeConfiguracao, CadaProgramaGravaNaSuaOrdem) {
  const TConfiguracao c = Exemplo();
  ArquivoIni servico(arquivo);
  GravarSecao(servico, c.Service, Programa::Servico);
  GravarSecao(servico, c.Balanca, Programa::Servico);
  GravarSecao(servico, c.WebHook, Programa::Servico);
  GravarSecao(servico, c.Mqtt, Programa::Servico);
  // In the service's order, [Service] has no Porta, EnderecoEscuta, TokenAPI, TLS files or
  // OrigensPermitidas, and [Balanca] starts with IdBalanca. Booleans are written as S or N, and
  // LeituraRapida, never set by Exemplo, appears as N.
  EXPECT_EQ(servico.Texto(),
            "[Service]\nAtivarLog=N\nMonitorarBalancaManual=S\n"
            "IntervaloLeituraPesoMonitoraManual=250\nIntervaloPosEnvioPesoAPI=1600\n"
            "IntervaloVerificaBalanca=4000\nPeriodoArmazenamentoLog=30\n"
            "\n[Balanca]\nIdBalanca=B1\nModelo=2\nPorta=TCP:127.0.0.1:9100\nBaudRate=19200\n"
            "DataBits=7\nParity=2\nStopBits=1\nHandShake=3\nAtivarLogTxt=S\nMonitorarBalanca=S\n"
            "IntervaloMonitorarMs=150\nQtdTentativasLeituraErro=4\nIntervaloTentativasLeitura=900\n"
            "CompararPesoAnterior=S\nQtdConsistirPesoZeroMonitor=5\nCaracterTerminator=#13\n"
            "MargemToleranciaPesoKG=0.0125\nPesoMinimoEnvioKG=0.5\nTimeOutLePeso=2500\n"
            "LeituraRapida=N\n"
            "\n[Webhook]\nIdIntegracao=integração\nURL=http://127.0.0.1:8080/api\nToken=tok\n"
            "EndpointEnvioPeso=peso\nEndpointEnvioStatus=status\n"
            "\n[MQTT]\nServidor=broker.loja\nPorta=8883\nUsuario=caixa1\nSenha=s3nha\n"
            "CertificadoCA=/etc/tarvex/ca.pem\nTopico=tarvex/loja1/c1\nComandos=S\n")
      << "the service never writes [Service] Porta, nor who may reach the API";

  // GravarConfiguracao uses the tool's order instead. Every [Service] key is written, IdBalanca
  // follows MonitorarBalanca, and CompararPesoAnterior sits between PesoMinimoEnvioKG and
  // TimeOutLePeso.
  GravarConfiguracao(arquivo, c);
  EXPECT_EQ(LerArquivo(arquivo),
            "[Service]\nPorta=8080\nAtivarLog=N\nMonitorarBalancaManual=S\n"
            "IntervaloLeituraPesoMonitoraManual=250\nIntervaloPosEnvioPesoAPI=1600\n"
            "IntervaloVerificaBalanca=4000\nPeriodoArmazenamentoLog=30\n"
            "EnderecoEscuta=127.0.0.1\nTokenAPI=segredo\nCertificadoTLS=/etc/tarvex/cert.pem\n"
            "ChaveTLS=/etc/tarvex/chave.pem\nOrigensPermitidas=https://caixa.loja\n"
            "\n[Balanca]\nModelo=2\nPorta=TCP:127.0.0.1:9100\nBaudRate=19200\nDataBits=7\n"
            "Parity=2\nStopBits=1\nHandShake=3\nAtivarLogTxt=S\nMonitorarBalanca=S\nIdBalanca=B1\n"
            "IntervaloMonitorarMs=150\nQtdTentativasLeituraErro=4\nIntervaloTentativasLeitura=900\n"
            "MargemToleranciaPesoKG=0.0125\nPesoMinimoEnvioKG=0.5\nCompararPesoAnterior=S\n"
            "TimeOutLePeso=2500\nQtdConsistirPesoZeroMonitor=5\nCaracterTerminator=#13\n"
            "LeituraRapida=N\n"
            "\n[Webhook]\nIdIntegracao=integração\nURL=http://127.0.0.1:8080/api\nToken=tok\n"
            "EndpointEnvioPeso=peso\nEndpointEnvioStatus=status\n"
            "\n[MQTT]\nServidor=broker.loja\nPorta=8883\nUsuario=caixa1\nSenha=s3nha\n"
            "CertificadoCA=/etc/tarvex/ca.pem\nTopico=tarvex/loja1/c1\nComandos=S\n");
}

TEST_F(ArquivoDeConfiguracao, OQueAFerramentaGravaElaLeDeVolta) {
  // The first member is the decimal separator, so reals must be saved with a comma here and read
  // back by the tool with it.
  DefinirRegional(Regional{',', '.', '/', ':'});
  // A comment, an unknown section and an unknown key are already in the file; the save must keep
  // them and only set the known keys.
  GravarArquivo(arquivo, "; mantido\n[Outra]\nChave=valor\n\n[Balanca]\nPorta=COM1\nExtra=1\n");
  TConfiguracao c = Exemplo();
  c.Service.Versao.clear();
  GravarConfiguracao(arquivo, c);
  const std::string texto = LerArquivo(arquivo);
  // [Balanca] Porta is replaced where it stood, so that section keeps its place after [Outra].
  EXPECT_TRUE(texto.starts_with("; mantido\n[Outra]\nChave=valor\n\n[Balanca]\nPorta=TCP:"))
      << texto;
  EXPECT_NE(texto.find("Extra=1\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("MargemToleranciaPesoKG=0,0125\n"), std::string::npos)
      << "reals in the regional format: " << texto;

  // Read back with the tool's rules, every section returns what was saved, including non-ASCII
  // text and the comma-written real.
  TConfiguracao lida = LerConfiguracao(arquivo, Programa::Ferramenta);
  EXPECT_EQ(lida.Balanca.MargemToleranciaPesoKG, 0.0125);
  EXPECT_EQ(lida.Service.Porta, 8080);
  EXPECT_EQ(lida.Service.IntervaloVerificaBalanca, 4000);
  EXPECT_EQ(lida.Balanca.HandShake, 3);
  EXPECT_TRUE(lida.Balanca.AtivarLogTxt);
  EXPECT_EQ(lida.Balanca.CaracterTerminator, "#13");
  EXPECT_EQ(lida.WebHook.IdIntegracao, "integração");
  EXPECT_EQ(lida.WebHook.EndpointEnvioStatus, "status");
  EXPECT_EQ(lida.Service.EnderecoEscuta, "127.0.0.1");
  EXPECT_EQ(lida.Service.TokenAPI, "segredo");
  EXPECT_EQ(lida.Service.ChaveTLS, "/etc/tarvex/chave.pem");
  EXPECT_EQ(lida.Mqtt.Servidor, "broker.loja");
  EXPECT_EQ(lida.Mqtt.Porta, 8883);
  EXPECT_EQ(lida.Mqtt.Senha, "s3nha");
  EXPECT_TRUE(lida.Mqtt.Comandos);
}

TEST_F(ArquivoDeConfiguracao, ValorComQuebraDeLinhaNaoTocaNoArquivo) {
  GravarArquivo(arquivo, "[Webhook]\nToken=antigo\n");
  TConfiguracao c = Exemplo();
  // If written as is, this value would start a [Service] section of its own with a Porta key.
  c.WebHook.Token = "a\r\n[Service]\nPorta=1";
  // The save must throw ErroIni and leave the file exactly as it was, with no partial write.
  EXPECT_THROW(GravarConfiguracao(arquivo, c), ErroIni);
  EXPECT_EQ(LerArquivo(arquivo), "[Webhook]\nToken=antigo\n");
}

TEST_F(ArquivoDeConfiguracao, ArquivoAusenteDaOsPadroesSemSerCriado) {
  // Both programs get the same defaults from a missing file, and neither creates it.
  for (Programa programa : {Programa::Servico, Programa::Ferramenta}) {
    TConfiguracao c = LerConfiguracao(arquivo, programa);
    EXPECT_EQ(c.Service.Porta, 50994);
    EXPECT_TRUE(c.Service.AtivarLog);
    EXPECT_FALSE(c.Service.MonitorarBalancaManual);
    EXPECT_EQ(c.Service.IntervaloLeituraPesoMonitoraManual, 300);
    EXPECT_EQ(c.Service.IntervaloPosEnvioPesoAPI, 1500);
    EXPECT_EQ(c.Service.IntervaloVerificaBalanca, 5000);
    EXPECT_EQ(c.Service.PeriodoArmazenamentoLog, 15);
    EXPECT_EQ(c.Balanca.Modelo, 0);
    EXPECT_EQ(c.Balanca.BaudRate, 9600);
    EXPECT_EQ(c.Balanca.DataBits, 8);
    EXPECT_EQ(c.Balanca.MargemToleranciaPesoKG, 0.0029);
    EXPECT_EQ(c.Balanca.PesoMinimoEnvioKG, 0.005);
    EXPECT_EQ(c.Balanca.TimeOutLePeso, 3000);
    EXPECT_EQ(c.Balanca.CaracterTerminator, "#3");
    EXPECT_FALSE(c.Balanca.AtivarLogTxt);
    EXPECT_EQ(c.WebHook.URL, "");
  }
  EXPECT_FALSE(std::filesystem::exists(arquivo));
}

// The service and the tool read the same file; they differ only where the tool has its own rule.
TEST_F(ArquivoDeConfiguracao, RegrasDaFerramentaOndeDiferemDasDoServico) {
  struct Caso {
    const char* texto;
    bool logTxtServico, logTxtFerramenta;
  };
  // Only the spelling of true differs here: the service reads s, true and TRUE as true, while the
  // tool accepts only an uppercase S.
  const Caso casos[] = {
      {"AtivarLogTxt=S", true, true},     {"AtivarLogTxt=s", true, false},
      {"AtivarLogTxt=true", true, false}, {"AtivarLogTxt=TRUE", true, false},
      {"AtivarLogTxt=N", false, false},   {"AtivarLogTxt=", false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    GravarArquivo(arquivo, std::string("[Balanca]\n") + caso.texto + "\nMonitorarBalanca=true\n");
    auto servico = LerConfiguracao(arquivo, Programa::Servico).Balanca;
    auto ferramenta = LerConfiguracao(arquivo, Programa::Ferramenta).Balanca;
    EXPECT_EQ(servico.AtivarLogTxt, caso.logTxtServico);
    EXPECT_EQ(ferramenta.AtivarLogTxt, caso.logTxtFerramenta);
    // MonitorarBalanca=true is accepted by the tool, so the strict S rule is limited to
    // AtivarLogTxt.
    EXPECT_TRUE(ferramenta.MonitorarBalanca) << "the other booleans follow TextoParaBool";
  }

  // A quoted port with padding inside the quotes, a terminator other than the default, a negative
  // interval and a zero port.
  GravarArquivo(arquivo,
                "[Balanca]\nPorta=\"  COM3\t \"\nCaracterTerminator=|\nIntervaloMonitorarMs=-1\n"
                "[Service]\nPorta=0\n");
  auto servico = LerConfiguracao(arquivo, Programa::Servico);
  auto ferramenta = LerConfiguracao(arquivo, Programa::Ferramenta);
  // Both programs drop the quotes; only the service trims the spaces and tab inside them.
  EXPECT_EQ(servico.Balanca.Porta, "COM3");
  EXPECT_EQ(ferramenta.Balanca.Porta, "  COM3\t ") << "the tool shows the port as stored";
  EXPECT_EQ(ferramenta.Balanca.CaracterTerminator, "|")
      << "a plain load derives nothing: the terminator text stays for the tool to show";
  // The tool replaces -1 with 200 but keeps Porta=0: the non-positive interval falls back to its
  // default, the zero port does not.
  EXPECT_EQ(ferramenta.Balanca.IntervaloMonitorarMs, 200);
  EXPECT_EQ(ferramenta.Service.Porta, 0);
}

TEST_F(ArquivoDeConfiguracao, ArquivoNovoTemSoOServiceComSeusPadroes) {
  // A new file holds only [Service]. IntervaloLeituraPesoMonitoraManual is 500 here, while loading
  // a missing file gives 300, so the new-file default and the load default are separate values.
  CriarConfigPadrao(arquivo);
  EXPECT_EQ(LerArquivo(arquivo),
            "[Service]\nPorta=50994\nAtivarLog=S\nMonitorarBalancaManual=N\n"
            "IntervaloLeituraPesoMonitoraManual=500\nIntervaloPosEnvioPesoAPI=1500\n"
            "IntervaloVerificaBalanca=5000\nPeriodoArmazenamentoLog=15\n");
}

// Arguments are (rule, value, fallback): PositivoOuPadrao turns 0 and -4 into 300 but keeps 7, and
// reals behave alike.
TEST(RegrasDeValorDaDescricao, PostEArquivoCompartilhamOsFallbacks) {
  EXPECT_EQ(AplicarRegra(Regra::PositivoOuPadrao, 0, 300), ValorConfig(300));
  EXPECT_EQ(AplicarRegra(Regra::PositivoOuPadrao, -4, 300), ValorConfig(300));
  EXPECT_EQ(AplicarRegra(Regra::PositivoOuPadrao, 7, 300), ValorConfig(7));
  EXPECT_EQ(AplicarRegra(Regra::PositivoOuPadrao, 0.0, 0.0029999), ValorConfig(0.0029999));
  EXPECT_EQ(AplicarRegra(Regra::PositivoOuPadrao, 0.25, 0.0029999), ValorConfig(0.25));
  // TextoOuPadrao replaces a string of only spaces and tabs, yet keeps " | " with its spaces
  // untouched.
  EXPECT_EQ(AplicarRegra(Regra::TextoOuPadrao, std::string(" \t"), std::string("#3")),
            ValorConfig(std::string("#3")));
  EXPECT_EQ(AplicarRegra(Regra::TextoOuPadrao, std::string(" | "), std::string("#3")),
            ValorConfig(std::string(" | ")));
  // Aparado removes the leading control byte and the spaces at both ends.
  EXPECT_EQ(AplicarRegra(Regra::Aparado, std::string("\x01 COM3 "), std::string()),
            ValorConfig(std::string("COM3")));
  // Simples applies no check, so even -1 passes through.
  EXPECT_EQ(AplicarRegra(Regra::Simples, -1, 9600), ValorConfig(-1));
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// What the console and the save of its keys refuse, from the rows alone: the positive rule's
// floor, a port's limits, a list's choices, what the file cannot hold.
TEST(RegrasDeValorDaDescricao, ProblemaDoValorSegueALinha) {
  // Several sections have a key named Porta, so the type argument picks the section whose row is
  // wanted.
  const auto* porta = CampoDeNome<TConfigService>("Porta");
  const auto* tempo = CampoDeNome<TConfigBalanca>("TimeOutLePeso");
  const auto* margem = CampoDeNome<TConfigBalanca>("MargemToleranciaPesoKG");
  const auto* paridade = CampoDeNome<TConfigBalanca>("Parity");
  const auto* url = CampoDeNome<TConfigWebHook>("URL");
  struct Caso {
    std::optional<std::string> problema;
    std::optional<std::string> esperado;
  };
  // An empty optional means the value is accepted. A port takes 1 to 65535, TimeOutLePeso and the
  // margin must be above zero, and Parity accepts 4 but refuses 5 as outside its choices.
  const Caso casos[] = {
      {ProblemaDoValor(*porta, 50994), std::nullopt},
      {ProblemaDoValor(*porta, 65535), std::nullopt},
      {ProblemaDoValor(*porta, 0), "Informe um valor de 1 a 65535."},
      {ProblemaDoValor(*porta, 65536), "Informe um valor de 1 a 65535."},
      {ProblemaDoValor(*tempo, 1), std::nullopt},
      {ProblemaDoValor(*tempo, 0), "Informe um valor maior que zero."},
      {ProblemaDoValor(*tempo, -5), "Informe um valor maior que zero."},
      {ProblemaDoValor(*margem, 0.0001), std::nullopt},
      {ProblemaDoValor(*margem, 0.0), "Informe um valor maior que zero."},
      {ProblemaDoValor(*paridade, 4), std::nullopt},
      {ProblemaDoValor(*paridade, 5), "Escolha uma das opções."},
      {ProblemaDoValor(*url, std::string("http://x")), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    // The cases carry no text of their own, so the index identifies a failing one.
    SCOPED_TRACE(i);
    EXPECT_EQ(casos[i].problema, casos[i].esperado);
  }
  // A URL holding a newline is refused, as the save refuses such a value; only the presence of a
  // message is checked.
  EXPECT_TRUE(ProblemaDoValor(*url, std::string("http://x\n[Service]")).has_value());
}

}  // namespace
}  // namespace tarvex
