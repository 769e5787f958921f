/*
 * Builds the warning shown before a save: each contradictory setting appends its own paragraph, in
 * a fixed order, and a non-empty result becomes the question whether to save anyway.
 */
#include "configtool/validacao.h"

#include "base/conversoes.h"

namespace tarvex {

std::string AchadosValidacao(const EntradaValidacao& e) {
  std::string texto;
  if (!e.modeloEscolhido)
    texto +=
        "Erro: Balança não configurada!\r\n"
        "Verifique e forneça todos os parâmetros necessários para o funcionamento da "
        "balança.\r\n\r\n";
  // The URL and endpoint are trimmed first, so a value of only spaces counts as missing.
  if (e.monitorarManual && (Aparar(e.urlBase).empty() || Aparar(e.endpointPeso).empty()))
    texto +=
        "Erro: Serviço configurado para Monitoramento Manual da Balança, mas os parâmetros da "
        "API (WebHook) não foram informados.\r\n"
        "Para que esse recurso funcione, configure os seguintes itens na guia \"API "
        "(WebHook):\r\n"
        "- URL Base\r\n"
        "- Endpoint para Envio do Peso\r\n\r\n";
  // Both monitors on is only a warning: the manual monitor takes priority.
  if (e.monitorarManual && e.monitorarBalanca)
    texto +=
        "Aviso: O serviço foi configurado para Monitorar o Peso da Balança Manualmente e também "
        "pelo Recurso Nativo da balança.\r\n"
        "Nesse caso, o Monitoramento Manual terá prioridade.\r\n";
  return texto;
}

std::string PerguntaValidacao(const std::string& achados) {
  // The trim drops the last finding's trailing line breaks, so the question follows after exactly
  // one blank line.
  return Aparar(achados) + "\r\n\r\nDeseja gravar mesmo assim?";
}

}  // namespace tarvex
