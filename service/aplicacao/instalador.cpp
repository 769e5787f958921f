/*
 * Handles the installer's tasks from the command line. It reads the PORTA, MODELO and PORTABALANCA
 * properties, checks them and writes a first config.ini only when none exists. It also works out a
 * page's address from config.ini and opens it in the browser. Exit codes are 0 for success, 1 for
 * a failure to write or open, and 2 for a refused value.
 */
#include "service/aplicacao/instalador.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/configuracao.h"
#include "base/conversoes.h"
#include "base/ini.h"
#include "scale/modelos.h"
#include "service/aplicacao/host.h"
#include "service/aplicacao/inicializar.h"
#include "service/aplicacao/server_initializer.h"

namespace tarvex {
namespace {

// A property given empty is one the installer's command line left out.
bool TomarValor(std::string_view argumento, std::string_view nome,
                std::optional<std::string>& destino) {
  // The name must be followed directly by '=': "PORTABALANCA=COM3" does not match "PORTA", because
  // the character after "PORTA" is 'B'. A trimmed empty value still counts as taken but leaves the
  // field unset.
  if (argumento.substr(0, nome.size()) != nome || argumento.substr(nome.size(), 1) != "=")
    return false;
  const std::string valor = Aparar(argumento.substr(nome.size() + 1));
  if (!valor.empty()) destino = valor;
  return true;
}

void Erro(const std::string& texto) {
  std::fprintf(stderr, "ServiceTarvex: %s\n", texto.c_str());
}

// Why the service could not use the values, or empty when it can.
std::string MotivoDaRecusa(const ConfigInicial& config) {
  // Only the first problem is returned. The port must parse and fall in 1..65535, so "0" or
  // "70000" is refused. The model must parse and be known to ModeloDoOrdinal. The scale port
  // follows the INI rule for the key "Porta".
  if (config.porta) {
    const auto porta = LerInteiro(*config.porta);
    if (!porta || *porta < 1 || *porta > 65535)
      return "PORTA inválida: \"" + *config.porta + "\" (um número de 1 a 65535)";
  }
  if (config.modelo) {
    const auto modelo = LerInteiro(*config.modelo);
    if (!modelo || !ModeloDoOrdinal(*modelo))
      return "MODELO inválido: \"" + *config.modelo + "\" (o número do modelo, veja o README)";
  }
  if (config.portaBalanca) {
    if (const auto motivo = ArquivoIni::MotivoDaRecusa("Porta", *config.portaBalanca))
      return "PORTABALANCA inválida: " + *motivo;
  }
  return {};
}

}  // namespace

bool LerPropriedadeInstalador(std::string_view argumento, ConfigInicial& config) {
  return TomarValor(argumento, "PORTA", config.porta) ||
         TomarValor(argumento, "MODELO", config.modelo) ||
         TomarValor(argumento, "PORTABALANCA", config.portaBalanca);
}

int CriarConfigInicial(const std::filesystem::path& pasta, const ConfigInicial& config) {
  const std::filesystem::path arquivo = pasta / "config.ini";
  // Checked before validation, so an existing file exits 0 even when the given values are bad.
  if (std::filesystem::exists(arquivo)) {
    std::printf("%s já existe: mantido como está.\n", arquivo.string().c_str());
    return 0;
  }
  if (const std::string motivo = MotivoDaRecusa(config); !motivo.empty()) {
    Erro(motivo);
    return 2;
  }
  try {
    // The default file is written first, then only the given values are overwritten. The
    // LerInteiro results were already checked to parse by MotivoDaRecusa.
    CriarConfigPadrao(arquivo);
    ArquivoIni ini(arquivo);
    const char* const servico = Descricao<TConfigService>().Nome;
    const char* const balanca = Descricao<TConfigBalanca>().Nome;
    if (config.porta) ini.EscreverInteiro(servico, "Porta", *LerInteiro(*config.porta));
    if (config.modelo) ini.EscreverInteiro(balanca, "Modelo", *LerInteiro(*config.modelo));
    if (config.portaBalanca) ini.EscreverTexto(balanca, "Porta", *config.portaBalanca);
    ini.Salvar();
  } catch (const std::exception& erro) {
    Erro(arquivo.string() + " não pôde ser criado: " + erro.what());
    return 1;
  }
  std::printf("%s criado.\n", arquivo.string().c_str());
  return 0;
}

std::optional<std::string> EnderecoDaPagina(const std::filesystem::path& pasta,
                                            const std::string& caminho) {
  const TConfiguracao config = LerConfiguracao(pasta / "config.ini", Programa::Servico);
  // No address when the port is zero or negative.
  if (config.Service.Porta <= 0) return std::nullopt;
  return EnderecoLocal(EscutaDe(config.Service, config.Service.Porta)) + caminho;
}

int AbrirPagina(const std::filesystem::path& pasta, const std::string& caminho) {
  const auto endereco = EnderecoDaPagina(pasta, caminho);
  if (!endereco) {
    Erro("o serviço não atende HTTP: Porta em config.ini é 0 ou menos.");
    return 1;
  }
  std::printf("%s\n", endereco->c_str());
  // Flushed so the address shows up before the browser is launched.
  std::fflush(stdout);
  return AbrirNoNavegador(*endereco) ? 0 : 1;
}

}  // namespace tarvex
