#include "base/configuracao.h"

#include "base/conversoes.h"
#include "base/regional.h"

namespace tarvex {

// Each row's Em lists its positions in this order:
//   {Leitura, GravacaoServico, GravacaoFerramenta, Corpo, Documento, Post, Relatorio}

template <>
const DescricaoSecao<TConfigService>& Descricao<TConfigService>() {
  using C = TConfigService;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Versao, .Nome = "Versao", .Em = {0, 0, 0, 1, 1, 0, 0}},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .Em = {1, 0, 1, 0, 0, 0, 1},
       .PadraoLeitura = 50994,
       .PadraoArquivoNovo = 50994,
       .Rotulo = "Porta do serviço"},
      {.Campo = &C::AtivarLog,
       .Nome = "AtivarLog",
       .Em = {2, 1, 2, 2, 2, 1, 2},
       .PadraoLeitura = true,
       .PadraoArquivoNovo = true,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Ativar log"},
      {.Campo = &C::MonitorarBalancaManual,
       .Nome = "MonitorarBalancaManual",
       .Em = {3, 2, 3, 3, 3, 2, 3},
       .PadraoLeitura = false,
       .PadraoArquivoNovo = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitoramento manual da balança"},
      {.Campo = &C::IntervaloLeituraPesoMonitoraManual,
       .Nome = "IntervaloLeituraPesoMonitoraManual",
       .Em = {4, 3, 4, 4, 4, 3, 4},
       .PadraoLeitura = 300,
       .PadraoArquivoNovo = 500,
       .PadraoPost = 300,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre Leituras de Peso"},
      {.Campo = &C::IntervaloPosEnvioPesoAPI,
       .Nome = "IntervaloPosEnvioPesoAPI",
       .Em = {5, 4, 5, 5, 5, 4, 5},
       .PadraoLeitura = 1500,
       .PadraoArquivoNovo = 1500,
       .PadraoPost = 1500,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Tempo de Espera Após Envio do Peso"},
      {.Campo = &C::IntervaloVerificaBalanca,
       .Nome = "IntervaloVerificaBalanca",
       .Em = {6, 5, 6, 6, 6, 5, 0},
       .PadraoLeitura = 5000,
       .PadraoArquivoNovo = 5000,
       .PadraoPost = 5000,
       .RegraLeitura = Regra::PositivoOuPadrao},
      {.Campo = &C::PeriodoArmazenamentoLog,
       .Nome = "PeriodoArmazenamentoLog",
       .Em = {7, 6, 7, 7, 7, 6, 0},
       .PadraoLeitura = 15,
       .PadraoArquivoNovo = 15,
       .PadraoPost = 15,
       .RegraLeitura = Regra::PositivoOuPadrao},
      // Read from the file only: neither a POST nor a GET of the section carries them, and the
      // service never writes them. The report names them only when they are set.
      {.Campo = &C::EnderecoEscuta,
       .Nome = "EnderecoEscuta",
       .Em = {8, 0, 8, 0, 0, 0, 6},
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Endereço de escuta",
       .NoRelatorio = [](const C& s) { return !s.EnderecoEscuta.empty(); }},
      {.Campo = &C::TokenAPI,
       .Nome = "TokenAPI",
       .Em = {9, 0, 9, 0, 0, 0, 7},
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Token da API",
       .NoRelatorio = [](const C& s) { return !s.TokenAPI.empty(); },
       .Sigiloso = true},
      {.Campo = &C::CertificadoTLS,
       .Nome = "CertificadoTLS",
       .Em = {10, 0, 10, 0, 0, 0, 8},
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado TLS",
       .NoRelatorio = [](const C& s) { return !s.CertificadoTLS.empty(); }},
      {.Campo = &C::ChaveTLS,
       .Nome = "ChaveTLS",
       .Em = {11, 0, 11, 0, 0, 0, 9},
       .PadraoLeitura = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Chave TLS",
       .NoRelatorio = [](const C& s) { return !s.ChaveTLS.empty(); }},
      // Read from the file only, like the four above; a new file leaves it to its default.
      {.Campo = &C::IntervaloEventosMs,
       .Nome = "IntervaloEventosMs",
       .Em = {12, 0, 0, 0, 0, 0, 0},
       .PadraoLeitura = 100,
       .RegraLeitura = Regra::PositivoOuPadrao},
  };
  static const DescricaoSecao<C> descricao{"Service", "[SERVIÇO]", campos};
  return descricao;
}

template <>
const DescricaoSecao<TConfigBalanca>& Descricao<TConfigBalanca>() {
  using C = TConfigBalanca;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdBalanca,
       .Nome = "IdBalanca",
       .Em = {1, 1, 10, 1, 1, 1, 1},
       .Rotulo = "ID da Balança"},
      {.Campo = &C::Modelo,
       .Nome = "Modelo",
       .Em = {2, 2, 1, 2, 2, 2, 2},
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Modelo da Balança"},
      // The service trims the port it loads; a POST and the tool keep it as given.
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .Em = {3, 3, 2, 3, 3, 3, 3},
       .RegraLeitura = Regra::Aparado,
       .RegraPost = Regra::Simples,
       .RegraFerramenta = Regra::Simples,
       .Rotulo = "Porta da Balança"},
      {.Campo = &C::BaudRate,
       .Nome = "BaudRate",
       .Em = {4, 4, 3, 4, 4, 4, 4},
       .PadraoLeitura = 9600,
       .PadraoPost = 9600,
       .Rotulo = "BaudRate"},
      {.Campo = &C::DataBits,
       .Nome = "DataBits",
       .Em = {5, 5, 4, 5, 5, 5, 5},
       .PadraoLeitura = 8,
       .PadraoPost = 8,
       .Rotulo = "DataBits"},
      {.Campo = &C::Parity,
       .Nome = "Parity",
       .Em = {6, 6, 5, 6, 6, 6, 6},
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "Parity"},
      {.Campo = &C::StopBits,
       .Nome = "StopBits",
       .Em = {7, 7, 6, 7, 7, 7, 7},
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "StopBits"},
      {.Campo = &C::HandShake,
       .Nome = "HandShake",
       .Em = {8, 8, 7, 8, 8, 8, 8},
       .PadraoLeitura = 0,
       .PadraoPost = 0,
       .Rotulo = "HandShake"},
      // The tool ticks its box only for an exact "S"; the service takes "true" as well.
      {.Campo = &C::AtivarLogTxt,
       .Nome = "AtivarLogTxt",
       .Em = {9, 9, 8, 9, 9, 9, 9},
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .RegraFerramenta = Regra::SomenteS,
       .Rotulo = "Ativar Log Txt"},
      {.Campo = &C::ArqLogTxt,
       .Nome = "ArqLogTxt",
       .Em = {0, 0, 0, 0, 0, 0, 12},
       .Rotulo = "Arquivo de Log da Balança",
       .NoRelatorio = [](const C& b) { return b.AtivarLogTxt; }},
      {.Campo = &C::MonitorarBalanca,
       .Nome = "MonitorarBalanca",
       .Em = {10, 10, 9, 10, 10, 10, 10},
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Monitorar Balança"},
      {.Campo = &C::IntervaloMonitorarMs,
       .Nome = "IntervaloMonitorarMs",
       .Em = {11, 11, 11, 11, 11, 11, 11},
       .PadraoLeitura = 200,
       .PadraoPost = 200,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo de Monitoramento (ms)"},
      {.Campo = &C::QtdTentativasLeituraErro,
       .Nome = "QtdTentativasLeituraErro",
       .Em = {12, 12, 12, 12, 12, 12, 13},
       .PadraoLeitura = 3,
       .PadraoPost = 3,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Tentativas Leitura Peso quando Erro"},
      {.Campo = &C::IntervaloTentativasLeitura,
       .Nome = "IntervaloTentativasLeitura",
       .Em = {13, 13, 13, 13, 13, 13, 14},
       .PadraoLeitura = 1000,
       .PadraoPost = 1000,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Intervalo entre as Tentativas de Leitura"},
      // A POST that leaves the tolerance out gets 0.0029999, not the file's 0.0029.
      {.Campo = &C::MargemToleranciaPesoKG,
       .Nome = "MargemToleranciaPesoKG",
       .Em = {17, 17, 14, 15, 15, 15, 16},
       .PadraoLeitura = 0.0029,
       .PadraoPost = 0.0029999,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Margem de Tolerância para Variação de Peso",
       .CasasDecimais = 4},
      {.Campo = &C::PesoMinimoEnvioKG,
       .Nome = "PesoMinimoEnvioKG",
       .Em = {18, 18, 15, 16, 16, 16, 17},
       .PadraoLeitura = 0.005,
       .PadraoPost = 0.005,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Peso minimo para ser enviado a API",
       .CasasDecimais = 3},
      {.Campo = &C::TimeOutLePeso,
       .Nome = "TimeOutLePeso",
       .Em = {19, 19, 17, 17, 17, 17, 0},
       .PadraoLeitura = 3000,
       .PadraoPost = 3000,
       .RegraLeitura = Regra::PositivoOuPadrao},
      {.Campo = &C::CompararPesoAnterior,
       .Nome = "CompararPesoAnterior",
       .Em = {14, 14, 16, 14, 14, 14, 15},
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comparar peso Anterior Diferente do Atual para Enviar"},
      {.Campo = &C::QtdConsistirPesoZeroMonitor,
       .Nome = "QtdConsistirPesoZeroMonitor",
       .Em = {15, 15, 18, 20, 19, 18, 18},
       .PadraoLeitura = 2,
       .PadraoPost = 2,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Quantidade Consistir Zero (Monitorar Peso)"},
      {.Campo = &C::CaracterTerminator,
       .Nome = "CaracterTerminator",
       .Em = {16, 16, 19, 21, 20, 19, 19},
       .PadraoLeitura = "#3",
       .PadraoPost = "#3",
       .RegraLeitura = Regra::TextoOuPadrao,
       .Rotulo = "Caracter Terminator"},
      {.Campo = &C::Status, .Nome = "Status", .Em = {0, 0, 0, 18, 18, 0, 0}},
      {.Campo = &C::Ocupacao, .Nome = "Ocupacao", .Em = {0, 0, 0, 19, 21, 0, 0}},
  };
  static const DescricaoSecao<C> descricao{"Balanca", "[BALANÇA]", campos};
  return descricao;
}

template <>
const DescricaoSecao<TConfigWebHook>& Descricao<TConfigWebHook>() {
  using C = TConfigWebHook;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::IdIntegracao,
       .Nome = "IdIntegracao",
       .Em = {1, 1, 1, 1, 1, 1, 1},
       .Rotulo = "ID de Integração WebHook"},
      {.Campo = &C::URL, .Nome = "URL", .Em = {2, 2, 2, 2, 2, 2, 2}, .Rotulo = "URL WebHook"},
      {.Campo = &C::Token, .Nome = "Token", .Em = {3, 3, 3, 3, 3, 3, 3}, .Rotulo = "Token WebHook"},
      {.Campo = &C::EndpointEnvioPeso,
       .Nome = "EndpointEnvioPeso",
       .Em = {4, 4, 4, 4, 4, 4, 4},
       .Rotulo = "Endpoint para Envio do Peso"},
      {.Campo = &C::EndpointEnvioStatus,
       .Nome = "EndpointEnvioStatus",
       .Em = {5, 5, 5, 5, 5, 5, 5},
       .Rotulo = "Endpoint para Envio do Status da Balança"},
  };
  static const DescricaoSecao<C> descricao{"Webhook", "[WEBHOOK]", campos};
  return descricao;
}

// A new file holds none of these keys: MQTT stays off until someone names a broker.
template <>
const DescricaoSecao<TConfigMqtt>& Descricao<TConfigMqtt>() {
  using C = TConfigMqtt;
  static const CampoConfig<C> campos[] = {
      {.Campo = &C::Servidor,
       .Nome = "Servidor",
       .Em = {1, 1, 1, 1, 1, 1, 1},
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Servidor MQTT"},
      {.Campo = &C::Porta,
       .Nome = "Porta",
       .Em = {2, 2, 2, 2, 2, 2, 2},
       .PadraoLeitura = 1883,
       .PadraoPost = 1883,
       .RegraLeitura = Regra::PositivoOuPadrao,
       .Rotulo = "Porta MQTT"},
      {.Campo = &C::Usuario,
       .Nome = "Usuario",
       .Em = {3, 3, 3, 3, 3, 3, 3},
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Usuário MQTT"},
      {.Campo = &C::Senha,
       .Nome = "Senha",
       .Em = {4, 4, 4, 4, 4, 4, 4},
       .PadraoLeitura = "",
       .PadraoPost = "",
       .Rotulo = "Senha MQTT",
       .NoRelatorio = [](const C& m) { return !m.Senha.empty(); },
       .Sigiloso = true},
      {.Campo = &C::CertificadoCA,
       .Nome = "CertificadoCA",
       .Em = {5, 5, 5, 5, 5, 5, 5},
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Certificado CA MQTT"},
      {.Campo = &C::Topico,
       .Nome = "Topico",
       .Em = {6, 6, 6, 6, 6, 6, 6},
       .PadraoLeitura = "",
       .PadraoPost = "",
       .RegraLeitura = Regra::Aparado,
       .Rotulo = "Tópico base MQTT"},
      {.Campo = &C::Comandos,
       .Nome = "Comandos",
       .Em = {7, 7, 7, 7, 7, 7, 7},
       .PadraoLeitura = false,
       .PadraoPost = false,
       .RegraLeitura = Regra::TextoParaBool,
       .Rotulo = "Comandos por MQTT"},
  };
  static const DescricaoSecao<C> descricao{"MQTT", "[MQTT]", campos};
  return descricao;
}

bool TextoParaBool(const std::string& texto) {
  std::string maiusculo = texto;
  for (char& c : maiusculo)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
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
  for (const CampoConfig<R>* campo : CamposEm<R>(&Posicoes::Leitura))
    if (campo->PadraoArquivoNovo)
      EscreverNoArquivo(ini, Descricao<R>().Nome, campo->Nome, *campo->PadraoArquivoNovo);
}

}  // namespace

template <class R>
void CarregarSecao(const ArquivoIni& ini, R& registro, Programa programa) {
  const DescricaoSecao<R>& secao = Descricao<R>();
  for (const CampoConfig<R>* campo : CamposEm<R>(&Posicoes::Leitura)) {
    DefinirValor(registro, campo->Campo,
                 LerDoArquivo(ini, secao.Nome, campo->Nome, campo->PadraoLeitura,
                              RegraDoPrograma(*campo, programa)));
  }
}

template <class R>
void GravarSecao(ArquivoIni& ini, const R& registro, Programa programa) {
  auto lugar =
      programa == Programa::Servico ? &Posicoes::GravacaoServico : &Posicoes::GravacaoFerramenta;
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
