#include "service/nucleo/textos.h"

#include <string_view>

#include "base/executavel.h"
#include "scale/codigos_peso.h"
#include "service/nucleo/estado.h"

namespace tarvex {

std::string VersaoExecutavel() {
  std::string versao = VersaoDoExecutavel();
  return versao.empty() ? "Versão desconhecida" : versao;
}

std::string TextoStatusPeso(int codigo) {
  const std::string_view texto = TextoDoCodigoDePeso(codigo);
  if (!texto.empty()) return std::string(texto);
  return "Falha na leitura da balança. Verifique se a comunicação com o serviço " + NomeServico +
         " está funcionando corretamente.";
}

TAPIError CriarErroAPI(std::int32_t codigo) {
  return TAPIError{codigo, TextoStatusPeso(codigo)};
}

RespostaApi RespostaDoPeso(double peso) {
  if (peso >= 0)
    return {200, "application/json", TPesoResponse{peso}.ToJSON().Escrever(FormaJson::ApiEscapada)};
  return {500, "application/json",
          CriarErroAPI(static_cast<std::int32_t>(peso)).ToJSON().Escrever(FormaJson::ApiEscapada)};
}

}  // namespace tarvex
