/*
 * Reads and writes the Service, Balanca and Webhook sections of config.ini through ArquivoIni.
 * Reading applies the tool's rules key by key. Intervals, counts and reals must be positive or
 * they fall back to their default. Booleans are true for TRUE or S in any case. Reals use the
 * regional decimal separator. Writing sets every key: booleans as S or N, reals formatted with the
 * same separator. One Salvar call at the end puts everything on disk, so a read after a write
 * gives back the same values.
 */
#include "configtool/arquivo_config.h"

#include "base/conversoes.h"
#include "base/ini.h"
#include "base/regional.h"

namespace tarvex {
namespace {

constexpr const char* kService = "Service";
constexpr const char* kBalanca = "Balanca";
constexpr const char* kWebhook = "Webhook";

// Only ASCII a to z are upper-cased before comparing. So "true", "True" and "s" are true, while
// "1", "yes", "N" and "false" are false. The default goes through the same test.
bool Booleano(const ArquivoIni& ini, const char* secao, const char* chave, const char* padrao) {
  std::string texto = ini.LerTexto(secao, chave, padrao);
  for (char& c : texto)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return texto == "TRUE" || texto == "S";
}

// A stored 0 or a negative number gives the default. For example, IntervaloVerificaBalanca=0
// becomes 5000.
int Positivo(const ArquivoIni& ini, const char* secao, const char* chave, int padrao) {
  int valor = ini.LerInteiro(secao, chave, padrao);
  return valor > 0 ? valor : padrao;
}

// Parsed with the regional separator, so "0,5" reads as 0.5 where that separator is a comma. A
// missing key, an unparsable text, zero or a negative gives `padrao`. Only keys of the Balanca
// section are read here.
double RealPositivo(const ArquivoIni& ini, const char* chave, double padrao) {
  auto valor = LerReal(ini.LerTexto(kBalanca, chave, ""), RegionalAtual().separadorDecimal);
  return valor && *valor > 0.0 ? *valor : padrao;
}

// Booleano reads S back as true and N as false, so every boolean written here survives a reread.
const char* SN(bool valor) {
  return valor ? "S" : "N";
}

// Formatted with the same separator RealPositivo parses with, so a value written on a machine
// reads back on it.
void EscreverReal(ArquivoIni& ini, const char* chave, double valor) {
  ini.EscreverTexto(kBalanca, chave, FormatarGeral(valor, RegionalAtual().separadorDecimal));
}

}  // namespace

ConfiguracaoArquivo LerConfiguracaoFerramenta(const std::filesystem::path& arquivo) {
  ArquivoIni ini(arquivo);
  ConfiguracaoArquivo c;
  auto& s = c.service;
  // The port goes through no positivity check: 0 or a negative value is kept as written.
  s.Porta = ini.LerInteiro(kService, "Porta", 50994);
  s.AtivarLog = Booleano(ini, kService, "AtivarLog", "true");
  s.MonitorarBalancaManual = Booleano(ini, kService, "MonitorarBalancaManual", "false");
  s.IntervaloLeituraPesoMonitoraManual =
      Positivo(ini, kService, "IntervaloLeituraPesoMonitoraManual", 300);
  s.IntervaloPosEnvioPesoAPI = Positivo(ini, kService, "IntervaloPosEnvioPesoAPI", 1500);
  s.IntervaloVerificaBalanca = Positivo(ini, kService, "IntervaloVerificaBalanca", 5000);
  s.PeriodoArmazenamentoLog = Positivo(ini, kService, "PeriodoArmazenamentoLog", 15);
  auto& b = c.balanca;
  // The serial-line settings are taken as stored, with no range check.
  b.Modelo = ini.LerInteiro(kBalanca, "Modelo", 0);
  b.Porta = ini.LerTexto(kBalanca, "Porta", "");
  b.BaudRate = ini.LerInteiro(kBalanca, "BaudRate", 9600);
  b.DataBits = ini.LerInteiro(kBalanca, "DataBits", 8);
  b.Parity = ini.LerInteiro(kBalanca, "Parity", 0);
  b.StopBits = ini.LerInteiro(kBalanca, "StopBits", 0);
  b.HandShake = ini.LerInteiro(kBalanca, "HandShake", 0);
  b.TimeOutLePeso = Positivo(ini, kBalanca, "TimeOutLePeso", 3000);
  // Unlike the keys read through Booleano, this one is true only for an exact uppercase "S". Both
  // "s" and "TRUE" give false.
  b.AtivarLogTxt = ini.LerTexto(kBalanca, "AtivarLogTxt", "N") == "S";
  b.IdBalanca = ini.LerTexto(kBalanca, "IdBalanca", "");
  b.MonitorarBalanca = Booleano(ini, kBalanca, "MonitorarBalanca", "false");
  b.IntervaloMonitorarMs = Positivo(ini, kBalanca, "IntervaloMonitorarMs", 200);
  b.QtdTentativasLeituraErro = Positivo(ini, kBalanca, "QtdTentativasLeituraErro", 3);
  b.IntervaloTentativasLeitura = Positivo(ini, kBalanca, "IntervaloTentativasLeitura", 1000);
  b.MargemToleranciaPesoKG = RealPositivo(ini, "MargemToleranciaPesoKG", kMargemToleranciaPadrao);
  b.PesoMinimoEnvioKG = RealPositivo(ini, "PesoMinimoEnvioKG", kPesoMinimoEnvioPadrao);
  b.QtdConsistirPesoZeroMonitor = Positivo(ini, kBalanca, "QtdConsistirPesoZeroMonitor", 2);
  std::string terminador = ini.LerTexto(kBalanca, "CaracterTerminator", "#3");
  // Only a value that Aparar reduces to empty falls back to "#3". Any other value is kept
  // untrimmed, spaces included.
  b.CaracterTerminator = Aparar(terminador).empty() ? "#3" : terminador;
  b.CompararPesoAnterior = Booleano(ini, kBalanca, "CompararPesoAnterior", "false");
  auto& w = c.webhook;
  w.IdIntegracao = ini.LerTexto(kWebhook, "IdIntegracao", "");
  w.URL = ini.LerTexto(kWebhook, "URL", "");
  w.EndpointEnvioPeso = ini.LerTexto(kWebhook, "EndpointEnvioPeso", "");
  w.EndpointEnvioStatus = ini.LerTexto(kWebhook, "EndpointEnvioStatus", "");
  w.Token = ini.LerTexto(kWebhook, "Token", "");
  return c;
}

// ArquivoIni opens the existing file, so sections and keys not written here stay as they were.
void GravarConfiguracaoFerramenta(const std::filesystem::path& arquivo,
                                  const ConfiguracaoArquivo& c) {
  ArquivoIni ini(arquivo);
  const auto& s = c.service;
  ini.EscreverInteiro(kService, "Porta", s.Porta);
  ini.EscreverTexto(kService, "AtivarLog", SN(s.AtivarLog));
  ini.EscreverTexto(kService, "MonitorarBalancaManual", SN(s.MonitorarBalancaManual));
  ini.EscreverInteiro(kService, "IntervaloLeituraPesoMonitoraManual",
                      s.IntervaloLeituraPesoMonitoraManual);
  ini.EscreverInteiro(kService, "IntervaloPosEnvioPesoAPI", s.IntervaloPosEnvioPesoAPI);
  ini.EscreverInteiro(kService, "IntervaloVerificaBalanca", s.IntervaloVerificaBalanca);
  ini.EscreverInteiro(kService, "PeriodoArmazenamentoLog", s.PeriodoArmazenamentoLog);
  const auto& b = c.balanca;
  ini.EscreverInteiro(kBalanca, "Modelo", b.Modelo);
  ini.EscreverTexto(kBalanca, "Porta", b.Porta);
  ini.EscreverInteiro(kBalanca, "BaudRate", b.BaudRate);
  ini.EscreverInteiro(kBalanca, "DataBits", b.DataBits);
  ini.EscreverInteiro(kBalanca, "Parity", b.Parity);
  ini.EscreverInteiro(kBalanca, "StopBits", b.StopBits);
  ini.EscreverInteiro(kBalanca, "HandShake", b.HandShake);
  ini.EscreverTexto(kBalanca, "AtivarLogTxt", SN(b.AtivarLogTxt));
  ini.EscreverTexto(kBalanca, "MonitorarBalanca", SN(b.MonitorarBalanca));
  ini.EscreverTexto(kBalanca, "IdBalanca", b.IdBalanca);
  ini.EscreverInteiro(kBalanca, "IntervaloMonitorarMs", b.IntervaloMonitorarMs);
  ini.EscreverInteiro(kBalanca, "QtdTentativasLeituraErro", b.QtdTentativasLeituraErro);
  ini.EscreverInteiro(kBalanca, "IntervaloTentativasLeitura", b.IntervaloTentativasLeitura);
  EscreverReal(ini, "MargemToleranciaPesoKG", b.MargemToleranciaPesoKG);
  EscreverReal(ini, "PesoMinimoEnvioKG", b.PesoMinimoEnvioKG);
  ini.EscreverTexto(kBalanca, "CompararPesoAnterior", SN(b.CompararPesoAnterior));
  ini.EscreverInteiro(kBalanca, "TimeOutLePeso", b.TimeOutLePeso);
  ini.EscreverInteiro(kBalanca, "QtdConsistirPesoZeroMonitor", b.QtdConsistirPesoZeroMonitor);
  ini.EscreverTexto(kBalanca, "CaracterTerminator", b.CaracterTerminator);
  const auto& w = c.webhook;
  ini.EscreverTexto(kWebhook, "IdIntegracao", w.IdIntegracao);
  ini.EscreverTexto(kWebhook, "URL", w.URL);
  ini.EscreverTexto(kWebhook, "Token", w.Token);
  ini.EscreverTexto(kWebhook, "EndpointEnvioPeso", w.EndpointEnvioPeso);
  ini.EscreverTexto(kWebhook, "EndpointEnvioStatus", w.EndpointEnvioStatus);
  // Called once, after every key of the three sections is set.
  ini.Salvar();
}

}  // namespace tarvex
