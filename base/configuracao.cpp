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
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Versao, .Nome = "Versao"},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .PadraoLeitura = 50994,
       .PadraoArquivoNovo = 50994,
       .Rotulo = "Porta do serviço"},
      {.Campo = &C::AtivarLog,
       .Nome = "AtivarLog",
       .PadraoLeitura = true,
       .PadraoArquivoNovo = true,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Ativar log"},
      {.Campo = &C::MonitorarBalancaManual,
       .Nome = "MonitorarBalancaManual",
       .PadraoLeitura = false,
       .PadraoArquivoNovo = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitoramento manual da balança"},
      {.Campo = &C::IntervaloLeituraPesoMonitoraManual,
       .Nome = "IntervaloLeituraPesoMonitoraManual",
       .PadraoLeitura = 300,
       .PadraoArquivoNovo = 500,
       .PadraoPost = 300,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre Leituras de Peso"},
      {.Campo = &C::IntervaloPosEnvioPesoAPI,
       .Nome = "IntervaloPosEnvioPesoAPI",
       .PadraoLeitura = 1500,
       .PadraoArquivoNovo = 1500,
       .PadraoPost = 1500,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Tempo de Espera Após Envio do Peso"},
      {.Campo = &C::IntervaloVerificaBalanca,
       .Nome = "IntervaloVerificaBalanca",
       .PadraoLeitura = 5000,
       .PadraoArquivoNovo = 5000,
       .PadraoPost = 5000,
       .RegraLeitura = Regra::PositivoOuPadrao},
      {.Campo = &C::PeriodoArmazenamentoLog,
       .Nome = "PeriodoArmazenamentoLog",
       .PadraoLeitura = 15,
       .PadraoArquivoNovo = 15,
       .PadraoPost = 15,
       .RegraLeitura = Regra::PositivoOuPadrao},
      // Read from the file only: neither a POST nor a GET of the section carries them, and the
      // service never writes them. The report names them only when they are set.
      {.Campo = &C::EnderecoEscuta,
       .Nome = "EnderecoEscuta",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Endereço de escuta",
       .NoRelatorio = [](const C& s) { return !s.EnderecoEscuta.empty(); }},
      {.Campo = &C::TokenAPI,
       .Nome = "TokenAPI",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Token da API",
       .NoRelatorio = [](const C& s) { return !s.TokenAPI.empty(); },
       .Sigiloso = true},
      {.Campo = &C::CertificadoTLS,
       .Nome = "CertificadoTLS",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado TLS",
       .NoRelatorio = [](const C& s) { return !s.CertificadoTLS.empty(); }},
      {.Campo = &C::ChaveTLS,
       .Nome = "ChaveTLS",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Chave TLS",
       .NoRelatorio = [](const C& s) { return !s.ChaveTLS.empty(); }},
      {.Campo = &C::OrigensPermitidas,
       .Nome = "OrigensPermitidas",
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Origens permitidas",
       .NoRelatorio = [](const C& s) { return !s.OrigensPermitidas.empty(); }},
      // The configuration tool shows no field for it, and leaves the file's value as it is.
      {.Campo = &C::MaxConexoes,
       .Nome = "MaxConexoes",
       .PadraoLeitura = 10000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Máximo de conexões abertas",
       .NoRelatorio = [](const C& s) { return s.MaxConexoes != 10000; }},
      // Read from the file only, like the four above; a new file leaves it to its default.
      {.Campo = &C::IntervaloEventosMs,
       .Nome = "IntervaloEventosMs",
       .PadraoLeitura = 100,
       .RegraLeitura = Regra::PositivoOuPadrao},
  };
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
  static const DescricaoSecao<C> descricao{
      .Nome = "Service", .TituloRelatorio = "[SERVIÇO]", .Campos = campos, .Ordem = ordem};
  return descricao;
}

template <>
const DescricaoSecao<TConfigBalanca>& Descricao<TConfigBalanca>() {
  using C = TConfigBalanca;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdBalanca, .Nome = "IdBalanca", .Rotulo = "ID da Balança"},
      {.Campo = &C::Modelo,
       .Nome = "Modelo",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Modelo da Balança"},
      // The service trims the port it loads, and a POST as well, so what a POST answers is what
      // the next start reads; the tool keeps it as given.
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .RegraLeitura = Regra::Aparado,
       .RegraFerramenta = Regra::Simples,
       .Rotulo = "Porta da Balança"},
      {.Campo = &C::BaudRate,
       .Nome = "BaudRate",
       .PadraoLeitura = 9600,
       .PadraoPost = 9600,
       .Rotulo = "BaudRate"},
      {.Campo = &C::DataBits,
       .Nome = "DataBits",
       .PadraoLeitura = 8,
       .PadraoPost = 8,
       .Rotulo = "DataBits"},
      {.Campo = &C::Parity,
       .Nome = "Parity",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Parity"},
      {.Campo = &C::StopBits,
       .Nome = "StopBits",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "StopBits"},
      {.Campo = &C::HandShake,
       .Nome = "HandShake",
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "HandShake"},
      // The tool ticks its box only for an exact "S"; the service takes "true" as well.
      {.Campo = &C::AtivarLogTxt,
       .Nome = "AtivarLogTxt",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .RegraFerramenta = Regra::SomenteS,
       .Rotulo = "Ativar Log Txt"},
      {.Campo = &C::ArqLogTxt,
       .Nome = "ArqLogTxt",
       .Rotulo = "Arquivo de Log da Balança",
       .NoRelatorio = [](const C& b) { return b.AtivarLogTxt; }},
      {.Campo = &C::MonitorarBalanca,
       .Nome = "MonitorarBalanca",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitorar Balança"},
      {.Campo = &C::IntervaloMonitorarMs,
       .Nome = "IntervaloMonitorarMs",
       .PadraoLeitura = 200,
       .PadraoPost = 200,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo de Monitoramento (ms)"},
      {.Campo = &C::QtdTentativasLeituraErro,
       .Nome = "QtdTentativasLeituraErro",
       .PadraoLeitura = 3,
       .PadraoPost = 3,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Tentativas Leitura Peso quando Erro"},
      {.Campo = &C::IntervaloTentativasLeitura,
       .Nome = "IntervaloTentativasLeitura",
       .PadraoLeitura = 1000,
       .PadraoPost = 1000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre as Tentativas de Leitura"},
      // A POST that leaves the tolerance out gets 0.0029999, not the file's 0.0029.
      {.Campo = &C::MargemToleranciaPesoKG,
       .Nome = "MargemToleranciaPesoKG",
       .PadraoLeitura = 0.0029,
       .PadraoPost = 0.0029999,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Margem de Tolerância para Variação de Peso",
       .CasasDecimais = 4},
      {.Campo = &C::PesoMinimoEnvioKG,
       .Nome = "PesoMinimoEnvioKG",
       .PadraoLeitura = 0.005,
       .PadraoPost = 0.005,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Peso minimo para ser enviado a API",
       .CasasDecimais = 3},
      {.Campo = &C::TimeOutLePeso,
       .Nome = "TimeOutLePeso",
       .PadraoLeitura = 3000,
       .PadraoPost = 3000,
       .RegraLeitura = Regra::PositivoOuPadrao},
      {.Campo = &C::CompararPesoAnterior,
       .Nome = "CompararPesoAnterior",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comparar peso Anterior Diferente do Atual para Enviar"},
      {.Campo = &C::QtdConsistirPesoZeroMonitor,
       .Nome = "QtdConsistirPesoZeroMonitor",
       .PadraoLeitura = 2,
       .PadraoPost = 2,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Consistir Zero (Monitorar Peso)"},
      {.Campo = &C::CaracterTerminator,
       .Nome = "CaracterTerminator",
       .PadraoLeitura = "#3",
       .PadraoPost = "#3",
       .RegraLeitura = Regra::TextoOuPadrao,
       .Rotulo = "Caracter Terminator"},
      // Off unless the file says so: the fixed pause is what these scales were certified against.
      {.Campo = &C::LeituraRapida,
       .Nome = "LeituraRapida",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Leitura Rápida (fim da resposta)"},
      {.Campo = &C::Status, .Nome = "Status"},
      {.Campo = &C::Ocupacao, .Nome = "Ocupacao"},
  };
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
  static const DescricaoSecao<C> descricao{
      .Nome = "Balanca", .TituloRelatorio = "[BALANÇA]", .Campos = campos, .Ordem = ordem};
  return descricao;
}

template <>
const DescricaoSecao<TConfigWebHook>& Descricao<TConfigWebHook>() {
  using C = TConfigWebHook;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdIntegracao, .Nome = "IdIntegracao", .Rotulo = "ID de Integração WebHook"},
      {.Campo = &C::URL, .Nome = "URL", .Rotulo = "URL WebHook"},
      {.Campo = &C::Token, .Nome = "Token", .Rotulo = "Token WebHook", .Sigiloso = true},
      {.Campo = &C::EndpointEnvioPeso,
       .Nome = "EndpointEnvioPeso",
       .Rotulo = "Endpoint para Envio do Peso"},
      {.Campo = &C::EndpointEnvioStatus,
       .Nome = "EndpointEnvioStatus",
       .Rotulo = "Endpoint para Envio do Status da Balança"},
  };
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
  static const DescricaoSecao<C> descricao{
      .Nome = "Webhook", .TituloRelatorio = "[WEBHOOK]", .Campos = campos, .Ordem = ordem};
  return descricao;
}

// A new file holds none of these keys: MQTT stays off until someone names a broker.
template <>
const DescricaoSecao<TConfigMqtt>& Descricao<TConfigMqtt>() {
  using C = TConfigMqtt;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Servidor,
       .Nome = "Servidor",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Servidor MQTT"},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .PadraoLeitura = 1883,
       .PadraoPost = 1883,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Porta MQTT"},
      {.Campo = &C::Usuario,
       .Nome = "Usuario",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Usuário MQTT"},
      {.Campo = &C::Senha,
       .Nome = "Senha",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Senha MQTT",
       .NoRelatorio = [](const C& m) { return !m.Senha.empty(); },
       .Sigiloso = true},
      {.Campo = &C::CertificadoCA,
       .Nome = "CertificadoCA",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado CA MQTT"},
      {.Campo = &C::Topico,
       .Nome = "Topico",
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Tópico base MQTT"},
      {.Campo = &C::Comandos,
       .Nome = "Comandos",
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comandos por MQTT"},
  };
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
      .Nome = "MQTT", .TituloRelatorio = "[MQTT]", .Campos = campos, .Ordem = ordem};
  return descricao;
}

bool TextoParaBool(const std::string& texto) {
  const std::string maiusculo = Maiusculas(texto);
  return maiusculo == "TRUE" || maiusculo == "S";
}

std::string BoolParaTexto(bool valor) {
  return valor ? "S" : "N";
}

std::string TextoOuPadrao(const std::string& valor, const std::string& padrao) {
  return Aparar(valor).empty() ? padrao : valor;
}

std::int32_t InteiroPositivoOuPadrao(std::int32_t valor, std::int32_t padrao) {
  return valor > 0 ? valor : padrao;
}

double RealPositivoOuPadrao(double padrao, double valor) {
  return valor > 0.0 ? valor : padrao;
}

double RealPositivoOuPadrao(double padrao, const std::string& valor) {
  auto lido = LerReal(valor, RegionalAtual().separadorDecimal);
  return lido ? RealPositivoOuPadrao(padrao, *lido) : padrao;
}

void AtualizarCharTerminator(TConfigBalanca& config) {
  const std::string& texto = config.CaracterTerminator;
  if (texto.size() > 1 && texto[0] == '#') {
    auto codigo = LerInteiro(std::string_view(texto).substr(1)).value_or(0);
    config.CharCaracterTerminator =
        static_cast<char16_t>(static_cast<std::uint32_t>(codigo) & 0xFFFF);
    return;
  }
  config.CharCaracterTerminator =
      texto.empty() ? u'\0' : static_cast<char16_t>(static_cast<unsigned char>(texto[0]));
  config.CaracterTerminator.clear();
}

ValorConfig AplicarRegra(Regra regra, const ValorConfig& valor, const ValorConfig& padrao) {
  if (regra == Regra::PositivoOuPadrao) {
    if (auto* inteiro = std::get_if<int>(&valor))
      return InteiroPositivoOuPadrao(*inteiro, std::get<int>(padrao));
    if (auto* real = std::get_if<double>(&valor))
      return RealPositivoOuPadrao(std::get<double>(padrao), *real);
  }
  if (auto* texto = std::get_if<std::string>(&valor)) {
    if (regra == Regra::TextoOuPadrao) return TextoOuPadrao(*texto, std::get<std::string>(padrao));
    if (regra == Regra::Aparado) return Aparar(*texto);
  }
  return valor;
}

namespace {

template <class R>
Regra RegraDoPrograma(const CampoConfig<R>& campo, Programa programa) {
  return programa == Programa::Ferramenta && campo.RegraFerramenta ? *campo.RegraFerramenta
                                                                   : campo.RegraLeitura;
}

// A missing key, or a value that is empty or does not parse, reads as the default; the rule
// comes after.
ValorConfig LerDoArquivo(const ArquivoIni& ini, const char* secao, const char* chave,
                         const ValorConfig& padrao, Regra regra) {
  return std::visit(
      [&](const auto& p) -> ValorConfig {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, bool>) {
          std::string texto = ini.LerTexto(secao, chave, BoolParaTexto(p));
          return regra == Regra::SomenteS ? texto == "S" : TextoParaBool(texto);
        } else if constexpr (std::is_same_v<T, double>) {
          auto lido = LerReal(ini.LerTexto(secao, chave, ""), RegionalAtual().separadorDecimal);
          return AplicarRegra(regra, lido.value_or(p), padrao);
        } else if constexpr (std::is_same_v<T, int>) {
          return AplicarRegra(regra, ini.LerInteiro(secao, chave, p), padrao);
        } else {
          return AplicarRegra(regra, ini.LerTexto(secao, chave, p), padrao);
        }
      },
      padrao);
}

void EscreverNoArquivo(ArquivoIni& ini, const char* secao, const char* chave,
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

template <class R>
void EscreverArquivoNovo(ArquivoIni& ini) {
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura))
    if (campo->PadraoArquivoNovo)
      EscreverNoArquivo(ini, Descricao<R>().Nome, campo->Nome, *campo->PadraoArquivoNovo);
}

}  // namespace

template <class R>
void CarregarSecao(const ArquivoIni& ini, R& registro, Programa programa) {
  const DescricaoSecao<R>& secao = Descricao<R>();
  for (const CampoConfig<R>* campo : CamposEm<R>(&Ordens::Leitura)) {
    DefinirValor(registro, campo->Campo,
                 LerDoArquivo(ini, secao.Nome, campo->Nome, campo->PadraoLeitura,
                              RegraDoPrograma(*campo, programa)));
  }
}

template <class R>
void GravarSecao(ArquivoIni& ini, const R& registro, Programa programa) {
  auto lugar =
      programa == Programa::Servico ? &Ordens::GravacaoServico : &Ordens::GravacaoFerramenta;
  for (const CampoConfig<R>* campo : CamposEm<R>(lugar))
    EscreverNoArquivo(ini, Descricao<R>().Nome, campo->Nome, ValorDe(registro, campo->Campo));
}

template void CarregarSecao(const ArquivoIni&, TConfigService&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigBalanca&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigWebHook&, Programa);
template void CarregarSecao(const ArquivoIni&, TConfigMqtt&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigService&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigBalanca&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigWebHook&, Programa);
template void GravarSecao(ArquivoIni&, const TConfigMqtt&, Programa);

TConfiguracao LerConfiguracao(const std::filesystem::path& caminho, Programa programa) {
  ArquivoIni ini(caminho);
  TConfiguracao configuracao;
  CarregarSecao(ini, configuracao.Service, programa);
  CarregarSecao(ini, configuracao.Balanca, programa);
  CarregarSecao(ini, configuracao.WebHook, programa);
  CarregarSecao(ini, configuracao.Mqtt, programa);
  return configuracao;
}

void GravarConfiguracao(const std::filesystem::path& caminho, const TConfiguracao& configuracao) {
  ArquivoIni ini(caminho);
  GravarSecao(ini, configuracao.Service, Programa::Ferramenta);
  GravarSecao(ini, configuracao.Balanca, Programa::Ferramenta);
  GravarSecao(ini, configuracao.WebHook, Programa::Ferramenta);
  GravarSecao(ini, configuracao.Mqtt, Programa::Ferramenta);
  ini.Salvar();
}

void CriarConfigPadrao(const std::filesystem::path& caminho) {
  if (std::filesystem::exists(caminho)) return;
  ArquivoIni ini(caminho);
  EscreverArquivoNovo<TConfigService>(ini);
  EscreverArquivoNovo<TConfigBalanca>(ini);
  EscreverArquivoNovo<TConfigWebHook>(ini);
  ini.Salvar();
}

}  // namespace tarvex
