#include "service/server_initializer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "service/config.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"

namespace tarvex {

namespace {

void EscreverFalhaPortaEmUso(int porta) {
  const std::string asteriscos(62, '*');
  GravarLog(asteriscos);
  GravarLog("********FALHA - SERVIÇO SERÁ FINALIZADO POR ESTE ERRO*********");
  GravarLog(std::string(62, '='));
  GravarLog("Falha ao iniciar o servidor: a porta " + std::to_string(porta) +
            " já está em uso. O serviço será encerrado. Para solucionar, altere a porta nas "
            "configurações ou finalize o processo que está ocupando essa porta e tente novamente.");
  GravarLog(asteriscos);
}

[[noreturn]] void EncerrarPorPortaEmUso(int porta) {
  EscreverFalhaPortaEmUso(porta);
  try {
    Finalizar();
  } catch (...) {
  }
  std::fflush(nullptr);
  // Exit code 1, not 0: a supervisor decides on restarts by it.
  std::_Exit(1);
}

void DesligarServidor(ServidorHttp& servidor, int porta) {
  servidor.Parar();
  PortaServRun = porta;
  PortaServAlterada = false;
  GravarLog("Servidor HTTP desligado: a porta " + std::to_string(porta) +
            " não é válida e nenhuma porta será escutada.");
}

}  // namespace

void StartServer(int porta) {
  auto servidor = ServidorHTTP.Obter();
  if (!servidor) {
    servidor = std::make_shared<ServidorHttp>();
    ServidorHTTP.Definir(servidor);
  }
  if (porta <= 0) return;
  InitializeAPIs(*servidor, TratadoresApiDefinidos());
  IniciarServidor(porta);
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
    servidor->Escutar(porta);
    PortaServRun = porta;
    PortaServAlterada = false;
  } catch (const ErroPortaEmUso& erro) {
    EncerrarPorPortaEmUso(erro.Porta());
  } catch (const std::exception& erro) {
    GravarLog(std::string(typeid(erro).name()) + ": " + erro.what());
  }
}

void VerificarPortaServidor() {
  int porta = ConfigService.Copia().Porta;
  if (porta != PortaServRun) IniciarServidor(porta);
}

}  // namespace tarvex
