/*
 * Text and number helpers for the drivers. The position helpers are 1-based and give 0 for not
 * found, and PosicaoOuFim turns a missing terminator into one past the end. ConverterEscalado
 * chooses between the decimal and integer paths by whether the separator appears. PesoDaLetra maps
 * a status letter to a weight code, and FormatarResposta makes raw bytes readable for logs.
 */
#include "scale/conversoes_balanca.h"

#include "base/conversoes.h"

namespace tarvex {

std::string Copiar(std::string_view texto, int posicao, int quantidade) {
  if (posicao < 1) posicao = 1;
  // Copiar("ABCDE", 2, 10) gives "BCDE", and Copiar("ABC", 4, 1) gives "".
  if (quantidade < 1 || static_cast<std::size_t>(posicao) > texto.size()) return {};
  return std::string(
      texto.substr(static_cast<std::size_t>(posicao) - 1, static_cast<std::size_t>(quantidade)));
}

int Posicao(std::string_view parte, std::string_view texto, int inicio) {
  if (inicio < 1 || parte.empty()) return 0;
  std::size_t achada = texto.find(parte, static_cast<std::size_t>(inicio) - 1);
  // Posicao("B", "ABAB", 3) searches from index 2 and finds index 3, returning 4.
  return achada == std::string_view::npos ? 0 : static_cast<int>(achada) + 1;
}

int UltimaPosicao(std::string_view parte, std::string_view texto) {
  if (parte.empty()) return 0;
  std::size_t achada = texto.rfind(parte);
  return achada == std::string_view::npos ? 0 : static_cast<int>(achada) + 1;
}

int PosicaoOuFim(std::string_view parte, std::string_view texto, int inicio) {
  const int posicao = Posicao(parte, texto, inicio);
  // With "ETX" missing from a text of 5 bytes, the result is 6, so a field copied up to it runs to
  // the end.
  return posicao > 0 ? posicao : static_cast<int>(texto.size()) + 1;
}

std::string NormalizarDecimal(std::string_view texto, char separadorDecimal) {
  std::string normalizado(texto);
  for (char& c : normalizado)
    if (c == '.' || c == ',') c = separadorDecimal;
  return normalizado;
}

std::optional<double> ConverterDecimal(std::string_view texto, char separadorDecimal) {
  return LerReal(texto, separadorDecimal);
}

std::optional<std::int32_t> ConverterInteiro(std::string_view texto) {
  std::size_t i = texto.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  if (texto[i] == '+' || texto[i] == '-') ++i;
  // After the optional sign there must be at least one digit and nothing else, so trailing blanks,
  // "+" alone or "12a" give nullopt before LerInteiro is ever called.
  if (i == texto.size() || texto.find_first_not_of("0123456789", i) != std::string_view::npos)
    return std::nullopt;
  return LerInteiro(texto);
}

std::optional<double> ConverterEscalado(std::string_view texto, double divisor,
                                        char separadorDecimal) {
  // With ',' as the separator, "1,25" reads as a decimal, 1.25; "1250" with divisor 1000 also
  // gives 1.25.
  if (texto.find(separadorDecimal) != std::string_view::npos)
    return ConverterDecimal(texto, separadorDecimal);
  auto inteiro = ConverterInteiro(texto);
  if (!inteiro) return std::nullopt;
  return *inteiro / divisor;
}

double PesoDaLetra(std::string_view texto, std::initializer_list<LetraDeStatus> letras,
                   double padrao) {
  std::string aparado = Aparar(texto);
  // An empty or blank text looks up ' ', which matches only if the list holds a blank.
  char letra = aparado.empty() ? ' ' : aparado.front();
  for (const auto& l : letras)
    if (l.letra == letra) return l.peso;
  return padrao;
}

std::string FormatarResposta(std::string_view resposta) {
  std::string texto;
  texto.reserve(resposta.size() * 3);
  for (unsigned char c : resposta) {
    // The double quote (34), the apostrophe (39) and the grave accent (96) are left out along with
    // bytes below 32 and above 126, so "1\r" prints "1 #13 ".
    const bool proprio = (c >= 32 && c <= 33) || (c >= 35 && c <= 38) || (c >= 40 && c <= 95) ||
                         (c >= 97 && c <= 126);
    if (proprio)
      texto += static_cast<char>(c);
    else
      texto += "#" + std::to_string(c);
    texto += ' ';
  }
  return texto;
}

}  // namespace tarvex
