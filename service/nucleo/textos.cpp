/*
 * Builds the texts of weight codes and the answers of weight readings. A negative weight is a
 * code: RespostaDoPeso answers it as 500 with a TAPIError body. RespostaDaLeitura puts the same
 * error members in a 200 body, beside "estavel", "idBalanca" and "lidoEm".
 */
#include "service/nucleo/textos.h"

#include <cstdio>
#include <string_view>

#include "base/executavel.h"
#include "scale/codigos_peso.h"

namespace tarvex {

std::string VersaoExecutavel() {
  std::string versao = VersaoDoExecutavel();
  return versao.empty() ? "Versão desconhecida" : versao;
}

std::string TextoStatusPeso(int codigo, const std::string& nomeServico) {
  const std::string_view texto = TextoDoCodigoDePeso(codigo);
  // A code the scale component knows gets its text; any other code gets the generic failure text
  // naming the service.
  if (!texto.empty()) return std::string(texto);
  return "Falha na leitura da balança. Verifique se a comunicação com o serviço " + nomeServico +
         " está funcionando corretamente.";
}

TAPIError CriarErroAPI(std::int32_t codigo, const std::string& nomeServico) {
  return TAPIError{codigo, TextoStatusPeso(codigo, nomeServico)};
}

RespostaApi RespostaDoPeso(double peso, const std::string& nomeServico) {
  // Zero counts as a weight, so 0 kg answers 200.
  if (peso >= 0)
    return {200, "application/json", TPesoResponse{peso}.ToJSON().Escrever(FormaJson::ApiEscapada)};
  return {500, "application/json",
          CriarErroAPI(static_cast<std::int32_t>(peso), nomeServico)
              .ToJSON()
              .Escrever(FormaJson::ApiEscapada)};
}

std::string DataHoraIso(std::chrono::system_clock::time_point momento) {
  using namespace std::chrono;
  // Flooring to milliseconds and then to days splits the instant into a date and a time of day:
  // 1.5 s after the epoch gives "1970-01-01T00:00:01.500Z".
  const auto ms = floor<milliseconds>(momento);
  const auto dia = floor<days>(ms);
  const year_month_day data{dia};
  const hh_mm_ss hora{ms - dia};
  // A four-digit year gives 24 characters, which fit in the 32 bytes with the terminator.
  char texto[32];
  std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(data.year()), static_cast<unsigned>(data.month()),
                static_cast<unsigned>(data.day()), static_cast<int>(hora.hours().count()),
                static_cast<int>(hora.minutes().count()), static_cast<int>(hora.seconds().count()),
                static_cast<int>(hora.subseconds().count()));
  return texto;
}

RespostaApi RespostaDaLeitura(const Leitura& leitura, const std::string& nomeServico) {
  // "estavel" only says whether a weight was read; any code sets it to false.
  const bool temPeso = leitura.Peso >= 0;
  ObjetoJson corpo =
      temPeso ? TPesoResponse{leitura.Peso}.ToJSON()
              : CriarErroAPI(static_cast<std::int32_t>(leitura.Peso), nomeServico).ToJSON();
  corpo.Logico("estavel", temPeso)
      .Texto("idBalanca", leitura.IdBalanca)
      .Texto("lidoEm", DataHoraIso(leitura.LidoEm));
  return {200, "application/json", corpo.Escrever(FormaJson::ApiEscapada)};
}

}  // namespace tarvex
