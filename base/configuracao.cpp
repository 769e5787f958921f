/*
 * Describes each INI section of the configuration as a table of field rows plus named key orders,
 * and drives reading, writing, new-file creation and value checks from those tables.
 * LerConfiguracao loads the Service, Balanca, Webhook and MQTT sections through CarregarSecao,
 * which walks each section's Leitura order and reads every key with its row's default and rule,
 * taking the tool's rule when the tool is the caller. GravarSecao writes the keys of the service's
 * or the tool's writing order, EscreverValor turning each value into text, and nothing reaches
 * disk until ArquivoIni::Salvar. ProblemaDoValor checks a single value against its row's options,
 * positivity rule and bounds.
 */
#include "base/configuracao.h"

#include "base/conversoes.h"
#include "base/regional.h"

namespace tarvex {

// Each section's rows describe its fields; its orders list, for each place a field may appear,
// the keys that appear there in that place's order. A new key is a row, plus one line in each
// order that has it.

template <>
const DescricaoSecao<TConfigService>& Descricao<TConfigService>() {
  using C = TConfigService;
  // Versao has no read default and is absent from the Leitura order, so loading never sets it; it
  // travels only in Corpo and Documento. Porta is read by both programs but written only by the
  // tool, and Minimo and Maximo bound it to 1..65535 in ProblemaDoValor.
  // IntervaloLeituraPesoMonitoraManual differs by place: a missing key reads as 300 and a POST
  // leaving it out gets 300, yet a new file is written with 500.
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Versao, .Nome = "Versao"},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .PadraoLeitura = 50994,
       .PadraoArquivoNovo = 50994,
       .Rotulo = "Porta do serviço",
       .Titulo = "Porta HTTP do serviço",
       .Ajuda = "Porta em que o serviço atende a API e estas páginas. Ao mudar, a página segue "
                "para a nova porta.",
       .Minimo = 1,
       .Maximo = 65535},
      {.Campo = &C::AtivarLog,
       .Nome = "AtivarLog",
       .PadraoLeitura = true,
       .PadraoArquivoNovo = true,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Ativar log",
       .Titulo = "Ativar o log do serviço",
       .Ajuda = "Grava o que o serviço faz em Logs/AAAAMMDD_Servico.log."},
      {.Campo = &C::MonitorarBalancaManual,
       .Nome = "MonitorarBalancaManual",
       .PadraoLeitura = false,
       .PadraoArquivoNovo = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitoramento manual da balança",
       .Titulo = "Monitorar o peso manualmente",
       .Ajuda = "Lê a balança a cada intervalo e envia cada peso novo ao webhook. Exige a URL e o "
                "endpoint de peso na aba Webhook."},
      {.Campo = &C::IntervaloLeituraPesoMonitoraManual,
       .Nome = "IntervaloLeituraPesoMonitoraManual",
       .PadraoLeitura = 300,
       .PadraoArquivoNovo = 500,
       .PadraoPost = 300,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre Leituras de Peso",
       .Titulo = "Intervalo entre leituras do monitor (ms)",
       .Ajuda = "Pausa entre duas leituras do monitoramento manual."},
      {.Campo = &C::IntervaloPosEnvioPesoAPI,
       .Nome = "IntervaloPosEnvioPesoAPI",
       .PadraoLeitura = 1500,
       .PadraoArquivoNovo = 1500,
       .PadraoPost = 1500,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Tempo de Espera Após Envio do Peso",
       .Titulo = "Espera após enviar um peso (ms)",
       .Ajuda = "Pausa do monitoramento manual depois de enviar um peso ao webhook."},
      {.Campo = &C::IntervaloVerificaBalanca,
       .Nome = "IntervaloVerificaBalanca",
       .PadraoLeitura = 5000,
       .PadraoArquivoNovo = 5000,
       .PadraoPost = 5000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Titulo = "Intervalo de verificação da balança (ms)",
       .Ajuda = "A cada intervalo o serviço reabre a balança fechada e aplica mudanças de escuta "
                "(porta, endereço, TLS, token)."},
      {.Campo = &C::PeriodoArmazenamentoLog,
       .Nome = "PeriodoArmazenamentoLog",
       .PadraoLeitura = 15,
       .PadraoArquivoNovo = 15,
       .PadraoPost = 15,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Titulo = "Dias de guarda dos logs (dias)",
       .Ajuda = "Logs mais antigos que isto são apagados uma vez por dia."},
      // Read from the file only: neither a POST nor a GET of the section carries them, and the
      // service never writes them. The report names them only when they are set.
      {.Campo = &C::EnderecoEscuta,
       .Nome = "EnderecoEscuta",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Endereço de escuta",
       .NoRelatorio = [](const C& s) { return !s.EnderecoEscuta.empty(); },
       .Titulo = "Endereço de escuta",
       .Ajuda = "Vazio: todas as interfaces da máquina. 127.0.0.1: só esta máquina.",
       .Aba = "Segurança"},
      {.Campo = &C::TokenAPI,
       .Nome = "TokenAPI",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Token da API",
       .NoRelatorio = [](const C& s) { return !s.TokenAPI.empty(); },
       .Sigiloso = true,
       .Titulo = "Token da API",
       .Ajuda = "Vazio: qualquer um que alcance a porta usa a API. Com token, cada chamada envia o "
                "cabeçalho Authorization: Bearer <token>.",
       .Aba = "Segurança"},
      {.Campo = &C::CertificadoTLS,
       .Nome = "CertificadoTLS",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado TLS",
       .NoRelatorio = [](const C& s) { return !s.CertificadoTLS.empty(); },
       .Titulo = "Certificado TLS (arquivo PEM)",
       .Ajuda = "Caminho do certificado na máquina do serviço. Com certificado e chave, a porta "
                "atende só HTTPS.",
       .Aba = "Segurança"},
      {.Campo = &C::ChaveTLS,
       .Nome = "ChaveTLS",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Chave TLS",
       .NoRelatorio = [](const C& s) { return !s.ChaveTLS.empty(); },
       .Titulo = "Chave TLS (arquivo PEM)",
       .Ajuda = "Caminho da chave privada do certificado na máquina do serviço.",
       .Aba = "Segurança"},
      {.Campo = &C::OrigensPermitidas,
       .Nome = "OrigensPermitidas",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Origens permitidas",
       .NoRelatorio = [](const C& s) { return !s.OrigensPermitidas.empty(); },
       .Titulo = "Origens permitidas",
       .Ajuda = "Páginas (como https://caixa.loja) que podem chamar a API, separadas por espaço ou "
                "vírgula. Vazio: qualquer página.",
       .Aba = "Segurança"},
      // The configuration tool shows no field for it, and leaves the file's value as it is.
      {.Campo = &C::MaxConexoes,
       .Nome = "MaxConexoes",
       .PadraoLeitura = 10000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Máximo de conexões abertas",
       .NoRelatorio = [](const C& s) { return s.MaxConexoes != 10000; },
       .Titulo = "Máximo de conexões abertas",
       .Ajuda =
           "Conexões que a API mantém ao mesmo tempo; além disso, novas conexões são fechadas.",
       .Aba = "Segurança"},
      // Read from the file only, like the four above; a new file leaves it to its default.
      {.Campo = &C::IntervaloEventosMs,
       .Nome = "IntervaloEventosMs",
       .PadraoLeitura = 100,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Titulo = "Intervalo do peso ao vivo (ms)",
       .Ajuda = "Pausa entre as leituras que o serviço faz para quem acompanha o peso ao vivo."},
  };
  // The service's writing order holds only the six tunables that Post also carries, so its own
  // saves never write Porta or the Segurança keys; the tool's order adds those but still omits
  // MaxConexoes and IntervaloEventosMs, which only Leitura lists. Relatorio leaves out
  // IntervaloVerificaBalanca, PeriodoArmazenamentoLog and IntervaloEventosMs, and names the
  // Segurança keys and MaxConexoes only when their NoRelatorio test passes, MaxConexoes only when
  // it differs from 10000.
  static const Ordens ordem{
      .Leitura{
          "Porta",
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
          "EnderecoEscuta",
          "TokenAPI",
          "CertificadoTLS",
          "ChaveTLS",
          "OrigensPermitidas",
          "MaxConexoes",
          "IntervaloEventosMs",
      },
      .GravacaoServico{
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
      },
      .GravacaoFerramenta{
          "Porta",
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
          "EnderecoEscuta",
          "TokenAPI",
          "CertificadoTLS",
          "ChaveTLS",
          "OrigensPermitidas",
      },
      .Corpo{
          "Versao",
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
      },
      .Documento{
          "Versao",
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
      },
      .Post{
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "IntervaloVerificaBalanca",
          "PeriodoArmazenamentoLog",
      },
      .Relatorio{
          "Porta",
          "AtivarLog",
          "MonitorarBalancaManual",
          "IntervaloLeituraPesoMonitoraManual",
          "IntervaloPosEnvioPesoAPI",
          "EnderecoEscuta",
          "TokenAPI",
          "CertificadoTLS",
          "ChaveTLS",
          "OrigensPermitidas",
          "MaxConexoes",
      },
  };
  // Nome is the INI section header that every read and write of these rows uses. Campos and Ordem
  // point at the function-local statics above, which live as long as the program, so the returned
  // reference stays valid.
  static const DescricaoSecao<C> descricao{.Nome = "Service",
                                           .TituloRelatorio = "[SERVIÇO]",
                                           .Aba = "Serviço",
                                           .Campos = campos,
                                           .Ordem = ordem};
  return descricao;
}

namespace {

// The serial settings, as their values are stored (the speeds and bit counts as themselves; the
// others by their position).
constexpr OpcaoConfig kVelocidades[] = {
    {110, "110"},     {300, "300"},     {600, "600"},     {1200, "1200"},
    {2400, "2400"},   {4800, "4800"},   {9600, "9600"},   {14400, "14400"},
    {19200, "19200"}, {38400, "38400"}, {56000, "56000"}, {57600, "57600"},
};
// DataBits stores the count itself. Speeds do too, and only values in kVelocidades pass the check,
// so 115200 is refused while 57600, the highest, passes.
constexpr OpcaoConfig kBitsDeDados[] = {{5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}};
// Parity is stored as the position 0..4, so a file value of 2 means Par; any other integer is
// refused by ProblemaDoValor.
constexpr OpcaoConfig kParidades[] = {
    {0, "Nenhuma"}, {1, "Ímpar"}, {2, "Par"}, {3, "Marca"}, {4, "Espaço"},
};
// Stop bits are positions as well: 1 stands for one and a half bits, 0 for one bit.
constexpr OpcaoConfig kBitsDeParada[] = {{0, "1"}, {1, "1,5"}, {2, "2"}};
// Only these four integer values pass the check for HandShake.
constexpr OpcaoConfig kControlesDeFluxo[] = {
    {0, "Nenhum"},
    {1, "XON/XOFF"},
    {2, "RTS/CTS"},
    {3, "DTR/DSR"},
};

}  // namespace

// No Balanca row carries a new-file default, so CriarConfigPadrao writes none of its keys.
template <>
const DescricaoSecao<TConfigBalanca>& Descricao<TConfigBalanca>() {
  using C = TConfigBalanca;
  // ArqLogTxt, Status and Ocupacao are in neither the Leitura order nor a writing order, so the
  // file never sets or receives them; Status and Ocupacao go out only in Corpo and Documento, and
  // ArqLogTxt reaches the report only while AtivarLogTxt is on. MargemToleranciaPesoKG and
  // PesoMinimoEnvioKG are doubles under PositivoOuPadrao, so a file value of 0 or text that does
  // not parse reads as 0.0029 or 0.005.
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdBalanca,
       .Nome = "IdBalanca",
       .Rotulo = "ID da Balança",
       .Titulo = "Identificação da balança",
       .Ajuda = "Nome que acompanha cada peso enviado (webhook, MQTT, leitura)."},
      {.Campo = &C::Modelo,
       .Nome = "Modelo",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Modelo da Balança",
       .Titulo = "Modelo da balança",
       .Ajuda = "O protocolo da balança (Toledo, Filizola, Urano...).",
       .OpcoesDosModelos = true},
      // The service trims the port it loads, and a POST as well, so what a POST answers is what
      // the next start reads; the tool keeps it as given.
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .RegraLeitura = Regra::Aparado,
       .RegraFerramenta = Regra::Simples,
       .Rotulo = "Porta da Balança",
       .Titulo = "Porta da balança",
       .Ajuda =
           "Porta serial (/dev/ttyUSB0, COM1) ou TCP:host[:porta]. Vazio: procura automática."},
      {.Campo = &C::BaudRate,
       .Nome = "BaudRate",
       .PadraoLeitura = 9600,
       .PadraoPost = 9600,
       .Rotulo = "BaudRate",
       .Titulo = "Velocidade (baud)",
       .Ajuda = "Velocidade da porta serial, a mesma configurada na balança.",
       .Opcoes = kVelocidades},
      {.Campo = &C::DataBits,
       .Nome = "DataBits",
       .PadraoLeitura = 8,
       .PadraoPost = 8,
       .Rotulo = "DataBits",
       .Titulo = "Bits de dados",
       .Ajuda = "Bits de cada caractere na porta serial.",
       .Opcoes = kBitsDeDados},
      {.Campo = &C::Parity,
       .Nome = "Parity",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Parity",
       .Titulo = "Paridade",
       .Ajuda = "Paridade da porta serial.",
       .Opcoes = kParidades},
      {.Campo = &C::StopBits,
       .Nome = "StopBits",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "StopBits",
       .Titulo = "Bits de parada",
       .Ajuda = "Bits de parada da porta serial.",
       .Opcoes = kBitsDeParada},
      {.Campo = &C::HandShake,
       .Nome = "HandShake",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "HandShake",
       .Titulo = "Controle de fluxo",
       .Ajuda = "Controle de fluxo da porta serial.",
       .Opcoes = kControlesDeFluxo},
      // The tool ticks its box only for an exact "S"; the service takes "true" as well.
      {.Campo = &C::AtivarLogTxt,
       .Nome = "AtivarLogTxt",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .RegraFerramenta = Regra::SomenteS,
       .Rotulo = "Ativar Log Txt",
       .Titulo = "Gravar o tráfego da balança",
       .Ajuda = "Grava cada envio e cada resposta da balança em Logs/AAAAMMDD_Balanca.log."},
      {.Campo = &C::ArqLogTxt,
       .Nome = "ArqLogTxt",
       .Rotulo = "Arquivo de Log da Balança",
       .NoRelatorio = [](const C& b) { return b.AtivarLogTxt; }},
      {.Campo = &C::MonitorarBalanca,
       .Nome = "MonitorarBalanca",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitorar Balança",
       .Titulo = "Monitorar a balança (envio contínuo)",
       .Ajuda = "Para balanças que enviam o peso sozinhas, sem pedido."},
      {.Campo = &C::IntervaloMonitorarMs,
       .Nome = "IntervaloMonitorarMs",
       .PadraoLeitura = 200,
       .PadraoPost = 200,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo de Monitoramento (ms)",
       .Titulo = "Intervalo de monitoramento (ms)",
       .Ajuda = "Pausa entre as coletas do que a balança envia sozinha."},
      {.Campo = &C::QtdTentativasLeituraErro,
       .Nome = "QtdTentativasLeituraErro",
       .PadraoLeitura = 3,
       .PadraoPost = 3,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Tentativas Leitura Peso quando Erro",
       .Titulo = "Tentativas de leitura quando há erro",
       .Ajuda = "Quantas vezes uma leitura é tentada antes de responder com erro."},
      {.Campo = &C::IntervaloTentativasLeitura,
       .Nome = "IntervaloTentativasLeitura",
       .PadraoLeitura = 1000,
       .PadraoPost = 1000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre as Tentativas de Leitura",
       .Titulo = "Intervalo entre tentativas (ms)",
       .Ajuda = "Pausa entre duas tentativas de leitura."},
      // A POST that leaves the tolerance out gets 0.0029999, not the file's 0.0029.
      {.Campo = &C::MargemToleranciaPesoKG,
       .Nome = "MargemToleranciaPesoKG",
       .PadraoLeitura = 0.0029,
       .PadraoPost = 0.0029999,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Margem de Tolerância para Variação de Peso",
       .CasasDecimais = 4,
       .Titulo = "Margem de tolerância (kg)",
       .Ajuda = "Variação de peso abaixo da qual o peso é o mesmo."},
      {.Campo = &C::PesoMinimoEnvioKG,
       .Nome = "PesoMinimoEnvioKG",
       .PadraoLeitura = 0.005,
       .PadraoPost = 0.005,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Peso minimo para ser enviado a API",
       .CasasDecimais = 3,
       .Titulo = "Peso mínimo para envio (kg)",
       .Ajuda = "Pesos abaixo deste não são enviados ao webhook."},
      {.Campo = &C::TimeOutLePeso,
       .Nome = "TimeOutLePeso",
       .PadraoLeitura = 3000,
       .PadraoPost = 3000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Titulo = "Tempo limite da leitura (ms)",
       .Ajuda = "Quanto uma leitura espera a resposta da balança."},
      {.Campo = &C::CompararPesoAnterior,
       .Nome = "CompararPesoAnterior",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comparar peso Anterior Diferente do Atual para Enviar",
       .Titulo = "Enviar só peso diferente do anterior",
       .Ajuda = "O monitor envia um peso apenas quando ele difere do anterior, e envia \"ocupado\" "
                "e \"livre\"."},
      {.Campo = &C::QtdConsistirPesoZeroMonitor,
       .Nome = "QtdConsistirPesoZeroMonitor",
       .PadraoLeitura = 2,
       .PadraoPost = 2,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Consistir Zero (Monitorar Peso)",
       .Titulo = "Leituras de zero para confirmar",
       .Ajuda = "Quantas leituras de zero seguidas confirmam a balança vazia no monitoramento."},
      {.Campo = &C::CaracterTerminator,
       .Nome = "CaracterTerminator",
       .PadraoLeitura = "#3",
       .PadraoPost = "#3",
       .RegraLeitura = Regra::TextoOuPadrao,
       .Rotulo = "Caracter Terminator",
       .Titulo = "Caractere terminador",
       .Ajuda = "Código do caractere que termina a resposta da balança, como #13 (CR) ou #3 (ETX). "
                "Vazio: #3."},
      // Off unless the file says so: the fixed pause is what these scales were certified against.
      {.Campo = &C::LeituraRapida,
       .Nome = "LeituraRapida",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Leitura Rápida (fim da resposta)",
       .Titulo = "Leitura rápida",
       .Ajuda = "Lê o peso assim que a resposta da balança chega inteira, sem esperar a pausa fixa "
                "do protocolo. Experimente no painel de teste antes de salvar."},
      {.Campo = &C::Status, .Nome = "Status"},
      {.Campo = &C::Ocupacao, .Nome = "Ocupacao"},
  };
  // The tool writes IdBalanca after MonitorarBalanca and moves a few other keys, so a file it
  // saves lists them in another order than the service's. Corpo and Documento both carry Status
  // and Ocupacao but place Ocupacao differently, and Post takes neither. Relatorio lacks
  // TimeOutLePeso and lists ArqLogTxt instead.
  static const Ordens ordem{
      .Leitura{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "TimeOutLePeso",
          "LeituraRapida",
      },
      .GravacaoServico{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "TimeOutLePeso",
          "LeituraRapida",
      },
      .GravacaoFerramenta{
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IdBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "CompararPesoAnterior",
          "TimeOutLePeso",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "LeituraRapida",
      },
      .Corpo{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "TimeOutLePeso",
          "Status",
          "Ocupacao",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "LeituraRapida",
      },
      .Documento{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "TimeOutLePeso",
          "Status",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "Ocupacao",
          "LeituraRapida",
      },
      .Post{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "TimeOutLePeso",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "LeituraRapida",
      },
      .Relatorio{
          "IdBalanca",
          "Modelo",
          "Porta",
          "BaudRate",
          "DataBits",
          "Parity",
          "StopBits",
          "HandShake",
          "AtivarLogTxt",
          "MonitorarBalanca",
          "IntervaloMonitorarMs",
          "ArqLogTxt",
          "QtdTentativasLeituraErro",
          "IntervaloTentativasLeitura",
          "CompararPesoAnterior",
          "MargemToleranciaPesoKG",
          "PesoMinimoEnvioKG",
          "QtdConsistirPesoZeroMonitor",
          "CaracterTerminator",
          "LeituraRapida",
      },
  };
  // Balanca is the section header in the INI file.
  static const DescricaoSecao<C> descricao{.Nome = "Balanca",
                                           .TituloRelatorio = "[BALANÇA]",
                                           .Aba = "Balança",
                                           .Campos = campos,
                                           .Ordem = ordem};
  return descricao;
}

// Webhook rows set no defaults, rules or bounds, and no row gives a PadraoArquivoNovo, so a new
// file gets no Webhook keys.
template <>
const DescricaoSecao<TConfigWebHook>& Descricao<TConfigWebHook>() {
  using C = TConfigWebHook;
  // Token is the only row flagged Sigiloso in this section.
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdIntegracao,
       .Nome = "IdIntegracao",
       .Rotulo = "ID de Integração WebHook",
       .Titulo = "ID de integração",
       .Ajuda = "Identificação desta balança no sistema que recebe o webhook."},
      {.Campo = &C::URL,
       .Nome = "URL",
       .Rotulo = "URL WebHook",
       .Titulo = "URL base do webhook",
       .Ajuda = "Endereço do sistema que recebe os pesos e o status, como http://servidor:8080."},
      {.Campo = &C::Token,
       .Nome = "Token",
       .Rotulo = "Token WebHook",
       .Sigiloso = true,
       .Titulo = "Token do webhook",
       .Ajuda = "Enviado ao webhook no cabeçalho de autenticação."},
      {.Campo = &C::EndpointEnvioPeso,
       .Nome = "EndpointEnvioPeso",
       .Rotulo = "Endpoint para Envio do Peso",
       .Titulo = "Endpoint de envio do peso",
       .Ajuda = "Caminho, depois da URL base, que recebe cada peso."},
      {.Campo = &C::EndpointEnvioStatus,
       .Nome = "EndpointEnvioStatus",
       .Rotulo = "Endpoint para Envio do Status da Balança",
       .Titulo = "Endpoint de envio do status",
       .Ajuda = "Caminho, depois da URL base, que recebe o status da balança."},
  };
  // All seven places list the same five keys in the same order, so a new Webhook key needs a line
  // in each of the seven.
  static const Ordens ordem{
      .Leitura{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .GravacaoServico{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .GravacaoFerramenta{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .Corpo{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .Documento{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .Post{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
      .Relatorio{
          "IdIntegracao",
          "URL",
          "Token",
          "EndpointEnvioPeso",
          "EndpointEnvioStatus",
      },
  };
  static const DescricaoSecao<C> descricao{.Nome = "Webhook",
                                           .TituloRelatorio = "[WEBHOOK]",
                                           .Aba = "Webhook",
                                           .Campos = campos,
                                           .Ordem = ordem};
  return descricao;
}

// A new file holds none of these keys: MQTT stays off until someone names a broker.
template <>
const DescricaoSecao<TConfigMqtt>& Descricao<TConfigMqtt>() {
  using C = TConfigMqtt;
  // Servidor, CertificadoCA and Topico are trimmed on reading, while Usuario and Senha carry no
  // Aparado rule. Porta falls back to 1883 when missing, zero or negative, and ProblemaDoValor
  // refuses values outside 1..65535. Senha reaches the report only when it is set.
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Servidor,
       .Nome = "Servidor",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Servidor MQTT",
       .Titulo = "Servidor MQTT",
       .Ajuda = "Endereço do broker MQTT. Vazio: MQTT desligado."},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .PadraoLeitura = 1883,
       .PadraoPost = 1883,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Porta MQTT",
       .Titulo = "Porta do servidor MQTT",
       .Ajuda = "Porta do broker (1883; 8883 com TLS).",
       .Minimo = 1,
       .Maximo = 65535},
      {.Campo = &C::Usuario,
       .Nome = "Usuario",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Usuário MQTT",
       .Titulo = "Usuário MQTT",
       .Ajuda = "Usuário no broker; vazio: sem usuário."},
      {.Campo = &C::Senha,
       .Nome = "Senha",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Senha MQTT",
       .NoRelatorio = [](const C& m) { return !m.Senha.empty(); },
       .Sigiloso = true,
       .Titulo = "Senha MQTT",
       .Ajuda = "Senha do usuário no broker."},
      {.Campo = &C::CertificadoCA,
       .Nome = "CertificadoCA",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado CA MQTT",
       .Titulo = "Certificado da autoridade (arquivo PEM)",
       .Ajuda = "Com ele, a conexão ao broker usa TLS e confere o nome do broker."},
      {.Campo = &C::Topico,
       .Nome = "Topico",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Tópico base MQTT",
       .Titulo = "Tópico base",
       .Ajuda = "Base dos tópicos publicados. Vazio: tarvex/ e a identificação da balança."},
      {.Campo = &C::Comandos,
       .Nome = "Comandos",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comandos por MQTT",
       .Titulo = "Aceitar comandos pelo MQTT",
       .Ajuda = "Comandos e preço publicados em <base>/comando e <base>/preco chegam à balança."},
  };
  // Every place lists the same seven keys, so Senha is in Corpo, Documento and Post as well.
  static const Ordens ordem{
      .Leitura{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .GravacaoServico{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .GravacaoFerramenta{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .Corpo{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .Documento{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .Post{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
      .Relatorio{
          "Servidor",
          "Porta",
          "Usuario",
          "Senha",
          "CertificadoCA",
          "Topico",
          "Comandos",
      },
  };
  static const DescricaoSecao<C> descricao{
      .Nome = "MQTT", .TituloRelatorio = "[MQTT]", .Aba = "MQTT", .Campos = campos, .Ordem = ordem};
  return descricao;
}

// Compares after Maiusculas, so the accepted texts are TRUE and S in whatever case that function
// folds; everything else, including 1, N and an empty string, reads false.
bool TextoParaBool(const std::string& texto) {
  const std::string maiusculo = Maiusculas(texto);
  return maiusculo == "TRUE" || maiusculo == "S";
}

// Writes the one-letter form, which both TextoParaBool and the tool's exact-S test read back as
// the same value.
std::string BoolParaTexto(bool valor) {
  return valor ? "S" : "N";
}

// Emptiness is judged on the trimmed text, but the untrimmed text is returned: "  #13 " comes back
// with its spaces, while "   " yields the default.
std::string TextoOuPadrao(const std::string& valor, const std::string& padrao) {
  return Aparar(valor).empty() ? padrao : valor;
}

// Zero and negatives take the default: 0 with default 3000 gives 3000, and 250 stays 250.
std::int32_t InteiroPositivoOuPadrao(std::int32_t valor, std::int32_t padrao) {
  return valor > 0 ? valor : padrao;
}

// Takes the default first, the reverse of the integer version. A NaN fails the comparison and so
// yields the default, like zero and negatives.
double RealPositivoOuPadrao(double padrao, double valor) {
  return valor > 0.0 ? valor : padrao;
}

// Parses with the current locale's decimal separator; text that does not parse, such as an empty
// string, gives the default, and a parsed value must still be positive.
double RealPositivoOuPadrao(double padrao, const std::string& valor) {
  auto lido = LerReal(valor, RegionalAtual().separadorDecimal);
  return lido ? RealPositivoOuPadrao(padrao, *lido) : padrao;
}

// Derives the terminating character from CaracterTerminator. "#13" parses to 13, a carriage
// return, and the code is cut to 16 bits, so "#65601" gives 65601 & 0xFFFF = 65; digits that do
// not parse give 0.
void AtualizarCharTerminator(TConfigBalanca& config) {
  const std::string& texto = config.CaracterTerminator;
  // Needs at least one character after the hash, so a lone "#" falls to the branch below; the
  // default "#3" gives 3.
  if (texto.size() > 1 && texto[0] == '#') {
    auto codigo = LerInteiro(std::string_view(texto).substr(1)).value_or(0);
    config.CharCaracterTerminator =
        static_cast<char16_t>(static_cast<std::uint32_t>(codigo) & 0xFFFF);
    return;
  }
  // Any other text uses its first byte, read as unsigned so a byte above 127 stays positive, and
  // the text is then cleared: "A" gives 65 and leaves CaracterTerminator empty, "#" gives 35, and
  // an empty text gives the null character.
  config.CharCaracterTerminator =
      texto.empty() ? u'\0' : static_cast<char16_t>(static_cast<unsigned char>(texto[0]));
  config.CaracterTerminator.clear();
}

// Only three rules change a value: PositivoOuPadrao on an int or a double, and TextoOuPadrao or
// Aparado on a string; every other pairing of rule and type returns the value untouched. The
// default must hold the same alternative as the value, or std::get throws std::bad_variant_access.
ValorConfig AplicarRegra(Regra regra, const ValorConfig& valor, const ValorConfig& padrao) {
  if (regra == Regra::PositivoOuPadrao) {
    if (auto* inteiro = std::get_if<int>(&valor))
      return InteiroPositivoOuPadrao(*inteiro, std::get<int>(padrao));
    if (auto* real = std::get_if<double>(&valor))
      return RealPositivoOuPadrao(std::get<double>(padrao), *real);
  }
  if (auto* texto = std::get_if<std::string>(&valor)) {
    // TextoOuPadrao keeps the untrimmed text when it is not blank, while Aparado always trims; a
    // string under PositivoOuPadrao passes through unchanged.
    if (regra == Regra::TextoOuPadrao) return TextoOuPadrao(*texto, std::get<std::string>(padrao));
    if (regra == Regra::Aparado) return Aparar(*texto);
  }
  return valor;
}

namespace {

// The tool uses its own rule when the row sets one, as with Balanca's Porta (kept as given instead
// of trimmed) and AtivarLogTxt (exact S); the service always uses RegraLeitura.
template <class R>
Regra RegraDoPrograma(const CampoConfig<R>& campo, Programa programa) {
  return programa == Programa::Ferramenta && campo.RegraFerramenta ? *campo.RegraFerramenta
                                                                   : campo.RegraLeitura;
}

// A missing key, or a value that is empty or does not parse, reads as the default; the rule
// comes after.
ValorConfig LerDoArquivo(const ArquivoIni& ini, const char* secao, const char* chave,
                         const ValorConfig& padrao, Regra regra) {
  // The default's alternative decides how the key is read, so a row's PadraoLeitura fixes the type
  // of value the field receives.
  return std::visit(
      [&](const auto& p) -> ValorConfig {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, bool>) {
          // The default goes in as S or N text, so a missing key gives back the default's own
          // value; under SomenteS only an exact S is true, so s or TRUE read false for the tool.
          std::string texto = ini.LerTexto(secao, chave, BoolParaTexto(p));
          return regra == Regra::SomenteS ? texto == "S" : TextoParaBool(texto);
        } else if constexpr (std::is_same_v<T, double>) {
          // The key is read as text with an empty default and parsed here, so a missing key, an
          // empty value and unparseable text all take p before the rule runs.
          auto lido = LerReal(ini.LerTexto(secao, chave, ""), RegionalAtual().separadorDecimal);
          return AplicarRegra(regra, lido.value_or(p), padrao);
        } else if constexpr (std::is_same_v<T, int>) {
          // LerInteiro receives the default itself; the rule then replaces zero or negatives for
          // PositivoOuPadrao rows.
          return AplicarRegra(regra, ini.LerInteiro(secao, chave, p), padrao);
        } else {
          // Strings get the rule after reading, so a TextoOuPadrao row turns blank text back into
          // its default, as CaracterTerminator does with #3.
          return AplicarRegra(regra, ini.LerTexto(secao, chave, p), padrao);
        }
      },
      padrao);
}

template <class R>
void EscreverArquivoNovo(ArquivoIni& ini) {
  // Only rows in the Leitura order that carry PadraoArquivoNovo are written, under the section's
  // Nome; with the current tables that is seven Service keys, from Porta to
  // PeriodoArmazenamentoLog.
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura))
    if (campo->PadraoArquivoNovo)
      EscreverValor(ini, Descricao<R>().Nome, campo->Nome, *campo->PadraoArquivoNovo);
}

}  // namespace

// Assigns every field in the Leitura order from the file; fields outside it, such as Versao,
// Status, Ocupacao and ArqLogTxt, keep whatever registro already held.
template <class R>
void CarregarSecao(const ArquivoIni& ini, R& registro, Programa programa) {
  const DescricaoSecao<R>& secao = Descricao<R>();
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura)) {
    // The ruled value goes straight to the member the row points at.
    DefinirValor(registro, campo->Campo,
                 LerDoArquivo(ini, secao.Nome, campo->Nome, campo->PadraoLeitura,
                              RegraDoPrograma(*campo, programa)));
  }
}

template <class R>
void GravarSecao(ArquivoIni& ini, const R& registro, Programa programa) {
  // The service writes only its own short list, so Porta and the Segurança keys are written by the
  // tool alone and MaxConexoes and IntervaloEventosMs by neither; any Programa value other than
  // Servico takes the tool's list.
  auto lugar =
      programa == Programa::Servico ? &Ordens::GravacaoServico : &Ordens::GravacaoFerramenta;
  // Values are written as the record holds them; no rule runs on the way out.
  for (const CampoConfig<R>* campo : CamposEm<R>(lugar))
    EscreverValor(ini, Descricao<R>().Nome, campo->Nome, ValorDe(registro, campo->Campo));
}

// Each alternative has its own text form: bools as S or N, doubles through FormatarGeral with the
// current locale's separator, which LerReal reads back with the same separator, ints through
// EscreverInteiro, and strings as they are.
void EscreverValor(ArquivoIni& ini, const char* secao, const char* chave,
                   const ValorConfig& valor) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          ini.EscreverTexto(secao, chave, BoolParaTexto(v));
        } else if constexpr (std::is_same_v<T, double>) {
          ini.EscreverTexto(secao, chave, FormatarGeral(v, RegionalAtual().separadorDecimal));
        } else if constexpr (std::is_same_v<T, int>) {
          ini.EscreverInteiro(secao, chave, v);
        } else {
          ini.EscreverTexto(secao, chave, v);
        }
      },
      valor);
}

// Checks one value against its row. Text goes only to ArquivoIni::MotivoDaRecusa with the key's
// name and skips every numeric check; a bool is neither int nor double and always passes.
template <class R>
std::optional<std::string> ProblemaDoValor(const CampoConfig<R>& campo, const ValorConfig& valor) {
  if (const auto* texto = std::get_if<std::string>(&valor))
    return ArquivoIni::MotivoDaRecusa(campo.Nome, *texto);
  const auto* inteiro = std::get_if<int>(&valor);
  const auto* real = std::get_if<double>(&valor);
  if (!inteiro && !real) return std::nullopt;
  // Ints are widened to double so one set of comparisons serves both.
  const double numero = inteiro ? *inteiro : *real;
  // With options, only an int equal to one of their values passes, and no further check runs; a
  // double never matches. BaudRate 115200 fails and 57600 passes.
  if (!campo.Opcoes.empty()) {
    for (const OpcaoConfig& opcao : campo.Opcoes)
      if (inteiro && opcao.Valor == *inteiro) return std::nullopt;
    return "Escolha uma das opções.";
  }
  // The positivity test follows RegraLeitura even when the tool reads with another rule:
  // IntervaloMonitorarMs 0 or MargemToleranciaPesoKG -0.1 is refused. The negated comparison also
  // refuses NaN.
  if (campo.RegraLeitura == Regra::PositivoOuPadrao && !(numero > 0))
    return "Informe um valor maior que zero.";
  // Only the bounds a row sets are checked, for example Porta 70000 against 1..65535; the message
  // names both bounds and shows 0 for an unset one.
  if ((campo.Minimo && numero < *campo.Minimo) || (campo.Maximo && numero > *campo.Maximo))
    return "Informe um valor de " + std::to_string(campo.Minimo.value_or(0)) + " a " +
           std::to_string(campo.Maximo.value_or(0)) + ".";
  return std::nullopt;
}

// Explicit instantiations for the four section types, so code in other translation units can call
// this template whose body is defined here.
template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigService>&,
                                                    const ValorConfig&);
template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigBalanca>&,
                                                    const ValorConfig&);
template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigWebHook>&,
                                                    const ValorConfig&);
template std::optional<std::string> ProblemaDoValor(const CampoConfig<TConfigMqtt>&,
                                                    const ValorConfig&);

// Loading and saving are instantiated for the same four section types.
template void CarregarSecao(const ArquivoIni&, TConfigService&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigBalanca&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigWebHook&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigMqtt&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigService&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigBalanca&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigWebHook&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigMqtt&, Programa);

// Opens the file once into an ArquivoIni and fills a fresh TConfiguracao section by section;
// fields outside each Leitura order keep the values TConfiguracao starts with, and programa picks
// the tool's or the service's rules.
TConfiguracao LerConfiguracao(const std::filesystem::path& caminho, Programa programa) {
  ArquivoIni ini(caminho);
  TConfiguracao configuracao;
  CarregarSecao(ini, configuracao.Service, programa);
  CarregarSecao(ini, configuracao.Balanca, programa);
  CarregarSecao(ini, configuracao.WebHook, programa);
  CarregarSecao(ini, configuracao.Mqtt, programa);
  return configuracao;
}

// Always writes with the tool's orders, whichever program calls it, and saves once, after all four
// sections are set.
void GravarConfiguracao(const std::filesystem::path& caminho, const TConfiguracao& configuracao) {
  ArquivoIni ini(caminho);
  // The tool's Service order omits MaxConexoes and IntervaloEventosMs, so this save does not write
  // them.
  GravarSecao(ini, configuracao.Service, Programa::Ferramenta);
  GravarSecao(ini, configuracao.Balanca, Programa::Ferramenta);
  GravarSecao(ini, configuracao.WebHook, Programa::Ferramenta);
  GravarSecao(ini, configuracao.Mqtt, Programa::Ferramenta);
  ini.Salvar();
}

// An existing file is left untouched, even a partial one; keys it lacks read later as their
// PadraoLeitura defaults. std::filesystem::exists throws filesystem_error when the status check
// itself fails.
void CriarConfigPadrao(const std::filesystem::path& caminho) {
  if (std::filesystem::exists(caminho)) return;
  ArquivoIni ini(caminho);
  EscreverArquivoNovo<TConfigService>(ini);
  // The Balanca and Webhook rows carry no new-file defaults, so these two calls add nothing with
  // the current tables.
  EscreverArquivoNovo<TConfigBalanca>(ini);
  EscreverArquivoNovo<TConfigWebHook>(ini);
  ini.Salvar();
}

}  // namespace tarvex
