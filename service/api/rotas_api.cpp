/*
 * Builds the service's HTTP routes together with their documentation. Each route pairs a method
 * and path with a handler taken from TratadoresApi, an execution mode, and an OperacaoDocumentada
 * that records its tag, texts, body, answers and content types. RotasDaApi turns the handlers into
 * one table of such rows. InitializeAPIs adds the documentation first, then registers /test, then
 * /paramupdate when its handler is set, then each table row whose handler is set. Only when a
 * Central is present does it register the event stream and the three pages that go with it. The
 * Tipo* helpers build the documented JSON shapes; several reuse a response struct's own Tipo() and
 * adjust its name or members.
 */
#include "service/api/rotas_api.h"

#include <utility>
#include <vector>

#include "service/api/pagina_monitor.h"
#include "service/nucleo/central_leituras.h"
#include "service/nucleo/respostas.h"

namespace tarvex {

namespace {

// Sets only the body and leaves status and headers as the response already holds them. The text is
// the same as the 200 description in OperacaoTeste, so a change to one should be made to the
// other.
void ResponderTeste(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Corpo = "Texto fixo retornado pelo servidor.";
}

// A reading carries either the weight or the code with its text.
TipoDocumentado TipoLeituraResponse() {
  // peso, codigo and erro pass false for Sempre, the flag PedidoDaSecao clears to mark a member as
  // possibly absent. A reading with a weight lacks codigo and erro, and one with an error lacks
  // peso. The last three members keep the default of PropriedadeDocumentada.
  return {"TLeituraResponse",
          {{"peso", TipoJson::Real, false},
           {"codigo", TipoJson::Inteiro, false},
           {"erro", TipoJson::Texto, false},
           {"estavel", TipoJson::Logico},
           {"idBalanca", TipoJson::Texto},
           {"lidoEm", TipoJson::Texto}}};
}

// These four wrappers each return the response struct's own Tipo(). A member added to that struct
// therefore shows up in every route that documents it, with no edit here.
TipoDocumentado TipoBalancaResponse() {
  return TBalancaResponse::Tipo();
}

TipoDocumentado TipoWebhookResponse() {
  return TWebhookResponse::Tipo();
}

TipoDocumentado TipoMqttResponse() {
  return TMqttResponse::Tipo();
}

TipoDocumentado TipoServiceResponse() {
  return TServiceResponse::Tipo();
}

// The bodies of the two operator routes, with one member each and Sempre left at its default. The
// accepted range and command names are stated only in the route descriptions in RotasDaApi.
TipoDocumentado TipoPrecoKgRequest() {
  return {"TPrecoKgRequest", {{"precoKg", TipoJson::Real}}};
}

TipoDocumentado TipoComandoRequest() {
  return {"TComandoRequest", {{"comando", TipoJson::Texto}}};
}

// The 200 answer shared by the price and command routes, held as envio in RotasDaApi.
TipoDocumentado TipoEnvioResponse() {
  return {"TEnvioResponse", {{"enviado", TipoJson::Logico}}};
}

TipoDocumentado TipoMensagemResponse() {
  return {"TMensagemResponse", {{"mensagem", TipoJson::Texto}}};
}

// The saved section as GET answers it, with the message after it.
TipoDocumentado TipoBalancaSalvaResponse() {
  // Starts from a copy of the GET type, so POST /api/v1/balanca documents the same members as GET
  // /api/v1/balanca. Renaming the copy keeps the two apart in the documentation.
  TipoDocumentado tipo = TBalancaResponse::Tipo();
  tipo.Nome = "TBalancaSalvaResponse";
  // Appended after the section's own members, so mensagem is documented last, after every member
  // of TBalancaResponse.
  tipo.Propriedades.push_back({"mensagem", TipoJson::Texto});
  return tipo;
}

// A section's POST reads the members it knows and takes the default for each one left out.
TipoDocumentado PedidoDaSecao(TipoDocumentado tipo, std::string nome) {
  // The type is taken by value, so the caller's copy (for example balanca, which also documents
  // GET's 200) keeps its Sempre flags. Example: PedidoDaSecao(balanca, "TBalancaRequest") yields
  // TBalancaRequest with the same members, all marked as possibly absent.
  tipo.Nome = std::move(nome);
  // Every member, including those the GET answer always carries, becomes optional in the request
  // body.
  for (PropriedadeDocumentada& propriedade : tipo.Propriedades) propriedade.Sempre = false;
  return tipo;
}

// Both texts are char pointers, so the table joins them to a lead sentence through
// std::string("...") + kJsonInvalidoDocumentado. Adding two literals directly would not compile.
const char* const kJsonInvalidoDocumentado =
    "Corpo que não é JSON: o corpo é o texto JSON inválido. (sem aspas); ou valor recusado, com "
    "erro";
// Used alone for the 500 of the webhook, service and MQTT POSTs, and after "Internal Server Error.
// " for the scale's POST.
const char* const kFalhaDoCadastro =
    "Falha ao gravar ou converter um valor, com erro; corpo JSON que não é objeto: o texto "
    "Internal Application Error (text/plain)";

// A section's POST answers its own failures in JSON, and a body that is JSON but not an object
// with the server's plain text.
const std::vector<std::string> kProduzCadastro = {"application/json", "text/plain"};

// The shape of GET /api/v1/configuracao/descricao. campos is only typed as Lista, so the members
// of each row are documented in that route's description text rather than here.
TipoDocumentado TipoDescricaoConfiguracao() {
  return {"TDescricaoConfiguracao",
          {{"abas", TipoJson::ListaDeTextos},
           {"mascara", TipoJson::Texto},
           {"campos", TipoJson::Lista}}};
}

// Serves both as the 200 answer of GET /api/v1/configuracao and as the body of its POST. Each
// section is a bare Objeto, so the keys inside are not part of the documented type.
TipoDocumentado TipoConfiguracao() {
  return {"TConfiguracao",
          {{"Service", TipoJson::Objeto},
           {"Balanca", TipoJson::Objeto},
           {"Webhook", TipoJson::Objeto},
           {"MQTT", TipoJson::Objeto}}};
}

// The answer to a saved configuration. escutaAlterada, porta, https and aplicarEmMs go with the
// route text: a change of port, address, TLS or token takes effect at the service's next check,
// after aplicarEmMs.
TipoDocumentado TipoConfiguracaoSalva() {
  return {"TConfiguracaoSalva",
          {{"mensagem", TipoJson::Texto},
           {"escutaAlterada", TipoJson::Logico},
           {"porta", TipoJson::Inteiro},
           {"https", TipoJson::Logico},
           {"aplicarEmMs", TipoJson::Inteiro}}};
}

// Only POST /api/v1/configuracao documents this type, for its 400 answer.
TipoDocumentado TipoErroCampos() {
  // A body that is not JSON has no fields to point at.
  return {"TErroCampos", {{"erro", TipoJson::Texto}, {"campos", TipoJson::Lista, false}}};
}

// peso is marked possibly absent because a read with an error has no weight, while codigo is
// always present (0 on success, per the route text). enviado and recebido carry the last exchange
// with the scale in readable form.
TipoDocumentado TipoPesoDetalhado() {
  return {"TPesoDetalhado",
          {{"peso", TipoJson::Real, false},
           {"codigo", TipoJson::Inteiro},
           {"texto", TipoJson::Texto},
           {"enviado", TipoJson::Texto},
           {"recebido", TipoJson::Texto}}};
}

TipoDocumentado TipoTesteWebhook() {
  return {"TTesteWebhook", {{"respondeu", TipoJson::Logico}, {"mensagem", TipoJson::Texto}}};
}

// The estado values are listed in the description of GET /api/v1/mqtt/estado. servidor is the
// second documented member.
TipoDocumentado TipoEstadoMqtt() {
  return {"TEstadoMqtt", {{"estado", TipoJson::Texto}, {"servidor", TipoJson::Texto}}};
}

// One row of the route table. Metodo and Caminho point at string literals, so they stay valid
// after the table is gone. InitializeAPIs moves Tratador and Operacao out of each row, so a table
// can be registered only once.
struct RotaDaApi {
  const char* Metodo;
  const char* Caminho;
  TratadorHttp Tratador;
  // The weight waits on the scale, a save on the file and on the reconnection it may start; a
  // read of a section only copies a record.
  Execucao Modo;
  OperacaoDocumentada Operacao;
};

// Builds a new table on each call, with every handler copied from t. A handler that t leaves empty
// still gets a row; the row is skipped at registration. The row order is the order in which routes
// are registered.
std::vector<RotaDaApi> RotasDaApi(const TratadoresApi& t) {
  // Each shared type is built once here and copied into every row that names it. GET /api/v1/peso
  // documents its 500 with TAPIError::Tipo(), while the other routes use erro from
  // TipoErroResponse().
  const TipoDocumentado peso = TPesoResponse::Tipo(), balanca = TipoBalancaResponse(),
                        webhook = TipoWebhookResponse(), service = TipoServiceResponse(),
                        mqtt = TipoMqttResponse(), envio = TipoEnvioResponse(),
                        erro = TipoErroResponse(), mensagem = TipoMensagemResponse();
  // Reads of a section and the MQTT state run as Imediata. Anything that waits on the scale, the
  // file, the webhook or a reload runs as PodeEsperar. The four section POSTs answer 201, while
  // the configuration POST and the operator routes answer 200. /metrics documents no JSON type and
  // produces kTipoMetricas.
  return {
      {"GET",
       "/api/v1/peso",
       t.GetPeso,
       Execucao::PodeEsperar,
       {"Balança",
        "Obter Peso",
        "Retorna o peso lido da balança",
        std::nullopt,
        {{200, "Peso retornado com sucesso", peso},
         {500, "Erro interno ao ler o peso", TAPIError::Tipo()}}}},
      {"GET",
       "/api/v1/leitura",
       t.GetLeitura,
       Execucao::PodeEsperar,
       {"Balança",
        "Obter Leitura",
        "Retorna a leitura da balança com seus fatos: peso (kg) quando há peso, ou codigo e erro "
        "(instável, negativo, sobrecarga, sem leitura), estavel, idBalanca e lidoEm (ISO 8601, "
        "UTC, "
        "a hora em que a balança respondeu). Sempre 200: o estado da balança não é erro do "
        "servidor. Responde da última leitura quando um monitor leu a balança dentro do seu "
        "intervalo; senão lê a balança uma vez, sem novas tentativas",
        std::nullopt,
        {{200, "Leitura retornada", TipoLeituraResponse()}}}},
      {"GET",
       "/api/v1/balanca",
       t.GetBalanca,
       Execucao::Imediata,
       {"Balança",
        "Obter Cadastro Balança",
        "Retorna o cadastro da balança",
        std::nullopt,
        {{200, "Cadastro da balança retornado com sucesso", balanca},
         {500, "Erro interno ao ler cadastro da balança", erro}}}},
      {"GET",
       "/api/v1/webhook",
       t.GetWebhook,
       Execucao::Imediata,
       {"Webhook",
        "Obter Cadastro WebHook",
        "Retorna o cadastro do WebHook",
        std::nullopt,
        {{200, "Cadastro do WebHook retornado com sucesso", webhook},
         {500, "Erro interno ao ler cadastro do WebHook", erro}}}},
      {"GET",
       "/api/v1/service",
       t.GetService,
       Execucao::Imediata,
       {"Service",
        "Obter Cadastro Service",
        "Retorna o cadastro do Service",
        std::nullopt,
        {{200, "Cadastro do Service retornado com sucesso", service},
         {500, "Erro interno ao ler cadastro do Service", erro}}}},
      {"POST",
       "/api/v1/balanca",
       t.CadastrarBalanca,
       Execucao::PodeEsperar,
       {"Balança",
        "Cadastrar Balança",
        "Registra uma nova balança no sistema",
        ParametroCorpo{"Balanca data", "Dados para configurar o Balança",
                       PedidoDaSecao(balanca, "TBalancaRequest")},
        {{201, "Balança cadastrada com sucesso", TipoBalancaSalvaResponse()},
         {400, std::string("Erro nos dados enviados. ") + kJsonInvalidoDocumentado, erro},
         {500, std::string("Internal Server Error. ") + kFalhaDoCadastro, erro}},
        kProduzCadastro}},
      {"POST",
       "/api/v1/webhook",
       t.CadastrarWebhook,
       Execucao::PodeEsperar,
       {"Webhook",
        "Cadastrar WebHook",
        "Registra dados de acesso ao WebHook",
        ParametroCorpo{"Webhook data", "Dados para configurar o Webhook",
                       PedidoDaSecao(webhook, "TWebhookRequest")},
        {{201, "Webhook configurado com sucesso", mensagem},
         {400, std::string("Erro ao configurar o webhook. ") + kJsonInvalidoDocumentado, erro},
         {500, kFalhaDoCadastro, erro}},
        kProduzCadastro}},
      {"POST",
       "/api/v1/service",
       t.CadastrarService,
       Execucao::PodeEsperar,
       {"Service",
        "Configurar Service",
        "Configuração do serviço",
        ParametroCorpo{"Service data", "Dados para configuração do serviço",
                       PedidoDaSecao(service, "TServiceRequest")},
        {{201, "Serviço configurado com sucesso", mensagem},
         {400, std::string("Erro ao configurar o serviço. ") + kJsonInvalidoDocumentado, erro},
         {500, kFalhaDoCadastro, erro}},
        kProduzCadastro}},
      {"POST",
       "/api/v1/balanca/preco",
       t.EnviarPrecoKg,
       Execucao::PodeEsperar,
       {"Balança",
        "Enviar Preço/Kg",
        "Mostra o preço por quilo no visor da balança (modelos que o recebem: Toledo). O preço vai "
        "em centésimos, até 9999.99; a balança confirma com ACK",
        ParametroCorpo{"Preco data", "Preço por quilo, como {\"precoKg\": 12.5}",
                       TipoPrecoKgRequest()},
        {{200, "Preço enviado e confirmado pela balança", envio},
         {400, "Corpo inválido, ou preço negativo ou acima de 9999.99", erro},
         {409, "O modelo da balança não recebe preço", erro},
         {502, "A balança recusou o preço", erro},
         {503, "Não foi possível conectar à balança", erro},
         {504, "A balança não respondeu", erro},
         {500, "Falha inesperada ao enviar", erro}}}},
      {"POST",
       "/api/v1/balanca/comando",
       t.EnviarComando,
       Execucao::PodeEsperar,
       {"Balança",
        "Enviar Comando",
        "Envia um comando de operador à balança: AtivarTara, DesativarTara, ZerarDispositivo, "
        "LigarDisplay ou DesligarDisplay (modelos que os recebem: Toledo). A balança alterna "
        "tara e visor e não responde aos comandos",
        ParametroCorpo{"Comando data", "Comando, como {\"comando\": \"AtivarTara\"}",
                       TipoComandoRequest()},
        {{200, "Comando enviado", envio},
         {400, "Corpo inválido ou comando desconhecido", erro},
         {409, "O modelo da balança não recebe comandos", erro},
         {503, "Não foi possível conectar à balança", erro},
         {500, "Falha inesperada ao enviar", erro}}}},
      {"GET",
       "/api/v1/mqtt",
       t.GetMqtt,
       Execucao::Imediata,
       {"MQTT",
        "Obter Cadastro MQTT",
        "Retorna o cadastro do MQTT; a senha, quando definida, vem mascarada",
        std::nullopt,
        {{200, "Cadastro do MQTT retornado com sucesso", mqtt},
         {500, "Erro interno ao ler cadastro do MQTT", erro}}}},
      {"POST",
       "/api/v1/mqtt",
       t.CadastrarMqtt,
       Execucao::PodeEsperar,
       {"MQTT",
        "Cadastrar MQTT",
        "Registra o servidor MQTT que recebe peso e status. Servidor vazio desliga o MQTT; Senha "
        "ausente ou mascarada mantém a senha gravada",
        ParametroCorpo{"MQTT data", "Dados para configurar o MQTT",
                       PedidoDaSecao(mqtt, "TMqttRequest")},
        {{201, "MQTT configurado com sucesso", mensagem},
         {400, std::string("Erro ao configurar o MQTT. ") + kJsonInvalidoDocumentado, erro},
         {500, kFalhaDoCadastro, erro}},
        kProduzCadastro}},
      {"GET",
       "/api/v1/peso/detalhe",
       t.GetPesoDetalhado,
       Execucao::PodeEsperar,
       {"Balança",
        "Obter Peso Detalhado",
        "Lê a balança como GET /api/v1/peso e mostra a troca: peso (kg, quando há), codigo (0 "
        "ou o código de erro), texto, e os bytes enviados e recebidos na última troca com a "
        "balança, legíveis (cada byte como ele mesmo ou #código). Sempre 200",
        std::nullopt,
        {{200, "Leitura com a troca de bytes", TipoPesoDetalhado()}}}},
      {"POST",
       "/api/v1/webhook/teste",
       t.TestarWebhook,
       Execucao::PodeEsperar,
       {"Webhook",
        "Testar WebHook",
        "Envia ao webhook a requisição de teste (POST <URL>/TesteAPI, sem corpo) e diz se ele "
        "respondeu com sucesso (2xx)",
        std::nullopt,
        {{200, "Resultado do teste", TipoTesteWebhook()}}}},
      {"GET",
       "/api/v1/mqtt/estado",
       t.GetEstadoMqtt,
       Execucao::Imediata,
       {"MQTT",
        "Obter Estado do MQTT",
        "A sessão com o servidor MQTT: desligado (sem Servidor), conectando, conectado, sem "
        "conexão ou parado",
        std::nullopt,
        {{200, "Estado retornado", TipoEstadoMqtt()}}}},
      {"GET",
       "/api/v1/configuracao/descricao",
       t.GetDescricaoConfiguracao,
       Execucao::Imediata,
       {"Service",
        "Descrição da Configuração",
        "As chaves do config.ini que se pode ajustar, uma linha por chave: secao, chave, aba, "
        "tipo (texto, inteiro, real, logico), padrao, positivo (só valores acima de zero), "
        "minimo, maximo, opcoes ({valor, texto}), rotulo, ajuda e sigiloso. A página GET "
        "/console monta seus campos a partir deste documento",
        std::nullopt,
        {{200, "Descrição retornada", TipoDescricaoConfiguracao()}}}},
      {"GET",
       "/api/v1/configuracao",
       t.GetConfiguracao,
       Execucao::PodeEsperar,
       {"Service",
        "Obter Configuração",
        "Os valores que o config.ini guarda, por seção e chave, como o serviço os lê; um valor "
        "sigiloso definido vem mascarado",
        std::nullopt,
        {{200, "Configuração retornada", TipoConfiguracao()},
         {500, "Erro ao ler o config.ini", erro}}}},
      {"POST",
       "/api/v1/configuracao",
       t.SalvarConfiguracao,
       Execucao::PodeEsperar,
       {"Service",
        "Salvar Configuração",
        "Grava no config.ini as chaves enviadas, por seção (as da descrição), e recarrega os "
        "parâmetros como GET /paramupdate. Nada é gravado se um valor for inválido. Um valor "
        "sigiloso enviado mascarado mantém o gravado. Uma mudança de porta, endereço, TLS ou "
        "token passa a valer na próxima verificação do serviço (aplicarEmMs)",
        ParametroCorpo{"Configuracao data",
                       "Seções e chaves a gravar, como "
                       "{\"Balanca\": {\"TimeOutLePeso\": 2000}}",
                       TipoConfiguracao()},
        {{200, "Configuração gravada e recarregada", TipoConfiguracaoSalva()},
         {400, "Valores inválidos, com o erro de cada campo; nada foi gravado", TipoErroCampos()},
         {500, "Erro ao gravar o config.ini", erro}}}},
      {"GET",
       "/metrics",
       t.GetMetricas,
       Execucao::PodeEsperar,
       {"Service",
        "Obter Métricas",
        "Leituras por resultado e sua duração, envios ao webhook, conexão com a balança, "
        "respostas da API e recusas de token, no formato de texto do Prometheus (versão 0.0.4)",
        std::nullopt,
        {{200, "Métricas retornadas com sucesso", {}}},
        {kTipoMetricas}}},
  };
}

// Documents the stream registered through RegistrarFluxo, which takes the Central instead of a
// handler. The operation lists two content types, the stream itself and JSON for its 503 answer.
// The subscriber limit and keep-alive interval appear here only as text.
OperacaoDocumentada OperacaoEventos() {
  return {"Balança",
          "Eventos de Peso",
          "Fluxo ao vivo do peso e do status da balança. Como server-sent events "
          "(text/event-stream): \"event: peso\" com o mesmo corpo de GET /api/v1/leitura (os "
          "membros de GET "
          "/api/v1/peso seguidos de estavel, idBalanca e lidoEm) e "
          "\"event: status\" com {\"Status\":\"Conectado\"} ou {\"Status\":\"Desconectado\"}, "
          "cada um com \"id:\" crescente, o estado atual primeiro e uma linha de comentário a cada "
          "15 s. Com Upgrade: websocket, cada evento é uma mensagem de texto "
          "{\"evento\":\"peso\"|\"status\",\"dados\":{...}}. Só mudanças são enviadas: peso "
          "além de MargemToleranciaPesoKG, outro código ou outro status. Com TokenAPI, o token vai "
          "no cabeçalho Authorization ou no parâmetro access_token. A página GET /monitor mostra "
          "este fluxo num navegador.",
          std::nullopt,
          {{200, "Fluxo de eventos aberto", {}},
           {503, "Limite de 256 assinantes atingido", TipoErroResponse()}},
          {"text/event-stream", "application/json"}};
}

// Its single answer has no JSON type, since the body is the fixed text from ResponderTeste.
OperacaoDocumentada OperacaoTeste() {
  return {"Service",
          "Testar Serviço",
          "Responde um texto fixo: o serviço está no ar",
          std::nullopt,
          {{200, "Texto fixo retornado pelo servidor.", std::nullopt}},
          {"text/plain"}};
}

// Both answers carry no JSON type, and the operation produces text/plain only.
OperacaoDocumentada OperacaoParamUpdate() {
  return {"Service",
          "Recarregar Parâmetros",
          "Relê o config.ini e aplica o que mudou (log, balança, monitor, porta); responde depois "
          "de aplicar, com corpo vazio",
          std::nullopt,
          {{200, "Parâmetros recarregados", std::nullopt},
           {500, "Falha ao recarregar: o texto Internal Application Error", std::nullopt}},
          {"text/plain"}};
}

// The three pages share the "Páginas" tag and a single 200 answer. The strings are taken by value
// and moved into the operation.
OperacaoDocumentada OperacaoPagina(std::string resumo, std::string descricao, std::string tipo) {
  return {"Páginas",
          std::move(resumo),
          std::move(descricao),
          std::nullopt,
          {{200, "Retornado com sucesso", std::nullopt}},
          {std::move(tipo)}};
}

// PaginaMonitor() is called on each request, and the header is appended after Responder. no-cache
// makes a browser revalidate before reusing a stored copy, so a changed page is picked up on the
// next load.
void ResponderMonitor(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Responder(200, PaginaMonitor(), "text/html; charset=utf-8");
  resposta.Cabecalhos.emplace_back("Cache-Control", "no-cache");
}

// Same as the monitor page, with the console's HTML.
void ResponderConsole(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Responder(200, PaginaConsole(), "text/html; charset=utf-8");
  resposta.Cabecalhos.emplace_back("Cache-Control", "no-cache");
}

// Served with a JavaScript content type so a browser accepts the file as a module. Like the pages,
// it is sent with no-cache.
void ResponderCliente(const PedidoHttp&, RespostaHttp& resposta) {
  resposta.Responder(200, ClienteNavegador(), "text/javascript; charset=utf-8");
  resposta.Cabecalhos.emplace_back("Cache-Control", "no-cache");
}

}  // namespace

// The documentation is added before any route is registered. /test is always registered.
// /paramupdate is registered only when its handler is set, and without a mode, so Registrar's
// default mode applies.
void InitializeAPIs(ServidorHttp& servidor, const TratadoresApi& tratadores) {
  servidor.AdicionarDocumentacao();
  servidor.Registrar("GET", "/test", ResponderTeste, OperacaoTeste(), Execucao::Imediata);
  if (tratadores.ParamUpdate)
    servidor.Registrar("GET", "/paramupdate", tratadores.ParamUpdate, OperacaoParamUpdate());
  // The table is a temporary, so moving handler and operation out of each row is allowed. A
  // TratadoresApi that leaves some handlers unset gets only the remaining routes.
  for (RotaDaApi& rota : RotasDaApi(tratadores)) {
    if (!rota.Tratador) continue;
    servidor.Registrar(rota.Metodo, rota.Caminho, std::move(rota.Tratador),
                       std::move(rota.Operacao), rota.Modo);
  }
  // The Central is copied out of tratadores and then moved into RegistrarFluxo. The stream and all
  // three pages depend on this one condition, so without a Central none of /api/v1/peso/eventos,
  // /monitor, /console or /tarvex.js exists.
  if (auto central = tratadores.Central) {
    servidor.RegistrarFluxo("/api/v1/peso/eventos", std::move(central), OperacaoEventos());
    servidor.Registrar("GET", "/monitor", ResponderMonitor,
                       OperacaoPagina("Página do Peso ao Vivo",
                                      "Página que mostra o fluxo de GET /api/v1/peso/eventos",
                                      "text/html; charset=utf-8"),
                       Execucao::Imediata);
    servidor.Registrar("GET", "/console", ResponderConsole,
                       OperacaoPagina("Console", "Página que configura e testa a balança",
                                      "text/html; charset=utf-8"),
                       Execucao::Imediata);
    // The path is fixed here and nowhere else in this code, so a page that imports the client
    // depends on it.
    servidor.Registrar("GET", "/tarvex.js", ResponderCliente,
                       OperacaoPagina("Cliente do Fluxo",
                                      "Cliente em JavaScript do fluxo de eventos, para páginas "
                                      "de navegador",
                                      "text/javascript; charset=utf-8"),
                       Execucao::Imediata);
  }
}

}  // namespace tarvex
