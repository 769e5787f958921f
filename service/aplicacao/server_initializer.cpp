/*
 * Creates the HTTP server, registers the API, listens as config.ini sets, and listens again when
 * those settings change. escutaEmUso_ and PortaServRun record what is currently served.
 * EscutaAlterada compares that record with the config, and VerificarPortaServidor re-listens on a
 * difference. A port already in use or an unsafe listen failure ends the process through Encerrar
 * with exit code 1.
 */
#include "service/aplicacao/server_initializer.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <typeinfo>

#include "service/api/controladores.h"
#include "service/aplicacao/host.h"
#include "service/aplicacao/servico_tarvex.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"

namespace tarvex {

namespace {

void EscreverFalha(const ContextoServico& contexto, const std::string& falha) {
  const BlocoDeLog bloco(contexto);
  const std::string asteriscos(62, '*');
  GravarLog(contexto, asteriscos);
  GravarLog(contexto, "********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********");
  GravarLog(contexto, std::string(62, '='));
  GravarLog(contexto, falha);
  GravarLog(contexto, asteriscos);
}

}  // namespace

ConfiguracaoEscuta ServicoTarvex::EscutaConfigurada(int porta) {
  return EscutaDe(contexto_.ConfigService.Copia(), porta);
}

void ServicoTarvex::Encerrar(const std::string& falha) {
  EscreverFalha(contexto_, falha);
  // Held past Finalizar, which lets go of it: its lines must be on disk before the exit.
  auto logger = contexto_.LogServico.Obter();
  try {
    // Exceptions from teardown are swallowed so the flush and the exit still happen.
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

void ServicoTarvex::EncerrarPorPortaEmUso(int porta) {
  Encerrar("Falha ao iniciar o servidor: a porta " + std::to_string(porta) +
           " já está em uso. O serviço será encerrado. Para solucionar, altere a porta nas "
           "configurações ou finalize o processo que está ocupando essa porta e tente novamente.");
}

// Records the invalid port as the one in use, so EscutaAlterada stays false and no retry happens
// until the config changes again.
void ServicoTarvex::DesligarServidor(ServidorHttp& servidor, int porta) {
  servidor.Parar();
  escutaEmUso_.Definir(EscutaConfigurada(porta));
  contexto_.PortaServRun = porta;
  contexto_.PortaServAlterada = false;
  GravarLog(contexto_, "Servidor HTTP desligado: a porta " + std::to_string(porta) +
                           " não é válida e nenhuma porta será escutada.");
}

// Said once the port listens.
void ServicoTarvex::AnunciarEnderecos(const ConfiguracaoEscuta& escuta) {
  // Printed only once per process, on the first successful listen, and not after later re-listens.
  std::call_once(anunciado_, [&] {
    const std::string base = EnderecoLocal(escuta);
    std::printf(
        "ServiceTarvex ouvindo em %s\n"
        "  Swagger UI:   %s/swagger/doc/html\n"
        "  Peso ao vivo: %s/monitor\n",
        base.c_str(), base.c_str(), base.c_str());
    std::fflush(stdout);
  });
}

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

void ServicoTarvex::StartServer(int porta) {
  auto servidor = servidor_.Obter();
  // The server object is created once, even for a port of zero or less. The API is registered and
  // listening starts only for a positive port.
  if (!servidor) {
    servidor = std::make_shared<ServidorHttp>(ServidorHttp::PastaSwaggerUiPadrao(),
                                              LimitesConexao{}, &contexto_);
    servidor_.Definir(servidor);
  }
  if (porta <= 0) return;
  InitializeAPIs(*servidor, TratadoresDoServico(
                                contexto_, balanca_, servidor_, [this] { RecarregarParametros(); },
                                [this]() -> std::optional<std::string> {
                                  const auto mqtt = mqtt_.Obter();
                                  if (!mqtt) return std::nullopt;
                                  return mqtt->Estado();
                                }));
  IniciarServidor(porta);
  // PortaServRun equals the port only when listening succeeded.
  if (contexto_.PortaServRun == porta) AnunciarEnderecos(escutaEmUso_.Copia());
}

void ServicoTarvex::StopServer() {
  if (auto servidor = servidor_.Obter()) servidor->Parar();
}

void ServicoTarvex::IniciarServidor(int porta) {
  auto servidor = servidor_.Obter();
  if (!servidor) return;
  try {
    if (porta <= 0) {
      DesligarServidor(*servidor, porta);
      return;
    }
    const ConfiguracaoEscuta escuta = EscutaConfigurada(porta);
    servidor->Escutar(escuta);
    escutaEmUso_.Definir(escuta);
    contexto_.PortaServRun = porta;
    contexto_.PortaServAlterada = false;
  } catch (const ErroPortaEmUso& erro) {
    EncerrarPorPortaEmUso(erro.Porta());
  } catch (const ErroEscuta& erro) {
    // Listening otherwise than configured (plain HTTP instead of HTTPS, every interface instead
    // of one) would open what the settings close: the service ends instead.
    Encerrar("Falha ao iniciar o servidor: " + std::string(erro.what()) +
             " O serviço será encerrado.");
  } catch (const std::exception& erro) {
    // Other errors are only logged, and the recorded listening state is left as it was.
    GravarLog(contexto_, std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

bool ServicoTarvex::EscutaAlterada() {
  const int porta = contexto_.ConfigService.Copia().Porta;
  // A change is any difference in port, address, token, certificate, key, allowed origins or
  // maximum connections from what is in use.
  return porta != contexto_.PortaServRun || EscutaConfigurada(porta) != escutaEmUso_.Copia();
}

void ServicoTarvex::VerificarPortaServidor() {
  if (EscutaAlterada()) IniciarServidor(contexto_.ConfigService.Copia().Porta);
}

}  // namespace tarvex
