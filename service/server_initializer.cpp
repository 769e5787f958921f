#include "service/server_initializer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "service/config.h"
#include "service/estado.h"
#include "service/inicializar.h"
#include "service/logger.h"
#include "service/respostas.h"

namespace tarvex {

namespace {

const char* const kCaminhoBaseApi = "/api/v1";

void ResponderTeste(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Corpo = "Texto fixo retornado pelo servidor.";
}

}  // namespace

namespace {

Registro<TratadoresApi> TratadoresDaApi;

TipoDocumentado TipoPesoResponse() {
  return {"TPesoResponse", {{"Peso", TipoJson::Real}}};
}

TipoDocumentado TipoBalancaResponse() {
  return TBalancaResponse::Tipo();
}

TipoDocumentado TipoWebhookResponse() {
  return TWebhookResponse::Tipo();
}

TipoDocumentado TipoServiceResponse() {
  return TServiceResponse::Tipo();
}

struct RotaDaApi {
  const char* Metodo;
  const char* Caminho;
  TratadorHttp Tratador;
  OperacaoDocumentada Operacao;
};

std::vector<RotaDaApi> RotasDaApi(const TratadoresApi& t) {
  const TipoDocumentado peso = TipoPesoResponse(), balanca = TipoBalancaResponse(),
                        webhook = TipoWebhookResponse(), service = TipoServiceResponse();
  return {
      {"GET",
       "/api/v1/peso",
       t.GetPeso,
       {"Balança",
        "Obter Peso",
        "Retorna o peso lido da balança",
        std::nullopt,
        {{200, "Peso retornado com sucesso", peso}, {500, "Erro interno ao ler o peso", {}}}}},
      {"GET",
       "/api/v1/balanca",
       t.GetBalanca,
       {"Balança",
        "Obter Cadastro Balança",
        "Retorna o cadastro da balança",
        std::nullopt,
        {{200, "Cadastro da balança retornado com sucesso", balanca},
         {500, "Erro interno ao ler cadastro da balança", {}}}}},
      {"GET",
       "/api/v1/webhook",
       t.GetWebhook,
       {"Webhook",
        "Obter Cadastro WebHook",
        "Retorna o cadastro do WebHook",
        std::nullopt,
        {{200, "Cadastro do WebHook retornado com sucesso", webhook},
         {500, "Erro interno ao ler cadastro do WebHook", {}}}}},
      {"GET",
       "/api/v1/service",
       t.GetService,
       {"Service",
        "Obter Cadastro Service",
        "Retorna o cadastro do Service",
        std::nullopt,
        {{200, "Cadastro do Service retornado com sucesso", service},
         {500, "Erro interno ao ler cadastro do Service", {}}}}},
      {"POST",
       "/api/v1/balanca",
       t.CadastrarBalanca,
       {"Balança",
        "Cadastrar Balança",
        "Registra uma nova balança no sistema",
        ParametroCorpo{"Balanca data", "Dados para configurar o Balança", balanca},
        {{201, "Balança cadastrada com sucesso", balanca},
         {400, "Erro nos dados enviados", {}},
         {500, "Internal Server Error", {}}}}},
      {"POST",
       "/api/v1/webhook",
       t.CadastrarWebhook,
       {"Webhook",
        "Cadastrar WebHook",
        "Registra dados de acesso ao WebHook",
        ParametroCorpo{"Webhook data", "Dados para configurar o Webhook", webhook},
        {{201, "Webhook configurado com sucesso", {}}, {400, "Erro ao configurar o webhook", {}}}}},
      {"POST",
       "/api/v1/service",
       t.CadastrarService,
       {"Service",
        "Configurar Service",
        "Configuração do serviço",
        ParametroCorpo{"Service data", "Dados para configuração do serviço", service},
        {{201, "Serviço configurado com sucesso", {}}, {400, "Erro ao configurar o serviço", {}}}}},
  };
}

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

void DefinirTratadoresApi(TratadoresApi tratadores) {
  TratadoresDaApi.Definir(std::move(tratadores));
}

TratadoresApi TratadoresApiDefinidos() {
  return TratadoresDaApi.Copia();
}

void InitializeAPIs(ServidorHttp& servidor, const TratadoresApi& tratadores) {
  servidor.AdicionarDocumentacao();
  servidor.Registrar("GET", "/test", ResponderTeste, std::nullopt, Execucao::Imediata);
  if (tratadores.ParamUpdate) servidor.Registrar("GET", "/paramupdate", tratadores.ParamUpdate);
  servidor.DefinirCaminhoBase(kCaminhoBaseApi);
  for (RotaDaApi& rota : RotasDaApi(tratadores)) {
    if (!rota.Tratador) continue;
    servidor.Registrar(rota.Metodo, rota.Caminho, std::move(rota.Tratador),
                       std::move(rota.Operacao));
  }
}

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
