#include "service/aplicacao/server_initializer.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <typeinfo>

#include "service/aplicacao/host.h"
#include "service/aplicacao/inicializar.h"
#include "service/nucleo/config.h"
#include "service/nucleo/estado.h"
#include "service/nucleo/logger.h"

namespace tarvex {

namespace {

// The listen settings in force: what a reload compares the configured ones with.
Compartilhado<ConfiguracaoEscuta> EscutaEmUso;

ConfiguracaoEscuta EscutaConfigurada(int porta) {
  return EscutaDe(ConfigService.Copia(), porta);
}

void EscreverFalha(const std::string& falha) {
  const BlocoDeLog bloco(ContextoDoProcesso());
  const std::string asteriscos(62, '*');
  GravarLog(ContextoDoProcesso(), asteriscos);
  GravarLog(ContextoDoProcesso(), "********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********");
  GravarLog(ContextoDoProcesso(), std::string(62, '='));
  GravarLog(ContextoDoProcesso(), falha);
  GravarLog(ContextoDoProcesso(), asteriscos);
}

[[noreturn]] void Encerrar(const std::string& falha) {
  EscreverFalha(falha);
  // Held past Finalizar, which lets go of it: its lines must be on disk before the exit.
  auto logger = LogServico.Obter();
  try {
    Finalizar();
  } catch (...) {
  }
  if (logger) logger->Descarregar();
  // The last holder's release also ends the writer thread, so the exit cuts no thread of ours
  // short in the middle of its work (Windows runs its exit code after ending the others).
  logger.reset();
  std::fflush(nullptr);
  // Exit code 1, not 0: a supervisor decides on restarts by it.
  EncerrarProcessoJa(1);
}

[[noreturn]] void EncerrarPorPortaEmUso(int porta) {
  Encerrar("Falha ao iniciar o servidor: a porta " + std::to_string(porta) +
           " já está em uso. O serviço será encerrado. Para solucionar, altere a porta nas "
           "configurações ou finalize o processo que está ocupando essa porta e tente novamente.");
}

void DesligarServidor(ServidorHttp& servidor, int porta) {
  servidor.Parar();
  EscutaEmUso.Definir(EscutaConfigurada(porta));
  PortaServRun = porta;
  PortaServAlterada = false;
  GravarLog(ContextoDoProcesso(), "Servidor HTTP desligado: a porta " + std::to_string(porta) +
                                      " não é válida e nenhuma porta será escutada.");
}

// For whoever started the service by hand: said once, on stdout, once the port listens.
void AnunciarEnderecos(const ConfiguracaoEscuta& escuta) {
  static std::once_flag anunciado;
  std::call_once(anunciado, [&] {
    const std::string base = EnderecoLocal(escuta);
    std::printf(
        "ServiceTarvex ouvindo em %s\n"
        "  Swagger UI:   %s/swagger/doc/html\n"
        "  Peso ao vivo: %s/monitor\n",
        base.c_str(), base.c_str(), base.c_str());
    std::fflush(stdout);
  });
}

}  // namespace

ConfiguracaoEscuta EscutaDe(const TConfigService& s, int porta) {
  return {porta,      s.EnderecoEscuta,    s.TokenAPI,   s.CertificadoTLS,
          s.ChaveTLS, s.OrigensPermitidas, s.MaxConexoes};
}

std::string EnderecoLocal(const ConfiguracaoEscuta& escuta) {
  const std::string& e = escuta.Endereco;
  const std::string host = e.empty() || e == "0.0.0.0" || e == "::" ? "127.0.0.1"
                           : e.find(':') != std::string::npos       ? "[" + e + "]"
                                                                    : e;
  return (escuta.Tls() ? "https://" : "http://") + host + ":" + std::to_string(escuta.Porta);
}

void StartServer(int porta) {
  auto servidor = ServidorHTTP.Obter();
  if (!servidor) {
    servidor = std::make_shared<ServidorHttp>(ServidorHttp::PastaSwaggerUiPadrao(),
                                              LimitesConexao{}, &ContextoDoProcesso());
    ServidorHTTP.Definir(servidor);
  }
  if (porta <= 0) return;
  InitializeAPIs(*servidor, TratadoresApiDefinidos());
  IniciarServidor(porta);
  if (PortaServRun == porta) AnunciarEnderecos(EscutaEmUso.Copia());
}

void StopServer() {
  if (auto servidor = ServidorHTTP.Obter()) servidor->Parar();
}

void IniciarServidor(int porta) {
  auto servidor = ServidorHTTP.Obter();
  if (!servidor) return;
  try {
    if (porta <= 0) {
      DesligarServidor(*servidor, porta);
      return;
    }
    const ConfiguracaoEscuta escuta = EscutaConfigurada(porta);
    servidor->Escutar(escuta);
    EscutaEmUso.Definir(escuta);
    PortaServRun = porta;
    PortaServAlterada = false;
  } catch (const ErroPortaEmUso& erro) {
    EncerrarPorPortaEmUso(erro.Porta());
  } catch (const ErroEscuta& erro) {
    // Listening otherwise than configured (plain HTTP instead of HTTPS, every interface instead
    // of one) would open what the settings close: the service ends instead.
    Encerrar("Falha ao iniciar o servidor: " + std::string(erro.what()) +
             " O serviço será encerrado.");
  } catch (const std::exception& erro) {
    GravarLog(ContextoDoProcesso(), std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

bool EscutaAlterada() {
  const int porta = ConfigService.Copia().Porta;
  return porta != PortaServRun || EscutaConfigurada(porta) != EscutaEmUso.Copia();
}

void VerificarPortaServidor() {
  if (EscutaAlterada()) IniciarServidor(ConfigService.Copia().Porta);
}

}  // namespace tarvex
