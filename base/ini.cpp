/*
 * Holds config.ini as a list of lines and edits that list in place. Reads and writes both find a
 * section header scanning from the top, then the key among the lines up to the next header. The
 * constructor keeps CRLF as the line end when the file has any, and Texto joins the lines back
 * with it. Values are trimmed and unquoted when read, and FormaGravada quotes them when written so
 * they read back unchanged.
 */
#include "base/ini.h"

#include <fstream>
#include <sstream>

#include "base/conversoes.h"

namespace tarvex {
namespace {

// '\n' is not listed because lines are already split on it; '\r' is, so a stray CR inside a line
// is trimmed too.
bool EhBranco(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view SemBrancos(std::string_view s) {
  while (!s.empty() && EhBranco(s.front())) s.remove_prefix(1);
  while (!s.empty() && EhBranco(s.back())) s.remove_suffix(1);
  return s;
}

// The name of a "[name]" line, or nothing when the line is not a section header.
bool NomeDeSecao(std::string_view linha, std::string_view& nome) {
  linha = SemBrancos(linha);
  if (linha.empty() || linha.front() != '[') return false;
  // A header with no ']' takes the rest of the line as its name, and text after ']' is ignored:
  // "[Geral" and "[Geral] x" both give "Geral".
  std::size_t fecha = linha.find(']');
  nome =
      SemBrancos(linha.substr(1, fecha == std::string_view::npos ? linha.size() - 1 : fecha - 1));
  return true;
}

}  // namespace

ArquivoIni::ArquivoIni(std::filesystem::path caminho) : caminho_(std::move(caminho)) {
  std::ifstream arquivo(caminho_, std::ios::binary);
  if (!arquivo) return;
  existe_ = true;
  std::stringstream conteudo;
  conteudo << arquivo.rdbuf();
  std::string texto = conteudo.str();
  // One CRLF anywhere makes CRLF the line end of the whole saved text; otherwise the platform
  // default stays.
  if (texto.find("\r\n") != std::string::npos) quebra_ = "\r\n";
  std::size_t inicio = 0;
  // A final newline yields no empty last line: "a\nb\n" gives "a" and "b", because the loop stops
  // once inicio reaches the size.
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    std::string linha = texto.substr(inicio, fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas_.push_back(std::move(linha));
    inicio = fim + 1;
  }
}

long ArquivoIni::AcharSecao(std::string_view secao) const {
  for (std::size_t i = 0; i < linhas_.size(); ++i) {
    std::string_view nome;
    // When a section appears twice, the first header wins.
    if (NomeDeSecao(linhas_[i], nome) && IguaisSemCaixa(nome, secao)) return static_cast<long>(i);
  }
  return -1;
}

long ArquivoIni::AcharChave(long inicioSecao, std::string_view chave) const {
  // Starts after the header and stops at the next header, so a key of a later section never
  // matches.
  for (auto i = static_cast<std::size_t>(inicioSecao) + 1; i < linhas_.size(); ++i) {
    std::string_view nome;
    if (NomeDeSecao(linhas_[i], nome)) break;
    std::string_view linha = linhas_[i];
    // Lines with no '=' are skipped, and the key is only what comes before the first '='.
    std::size_t igual = linha.find('=');
    if (igual != std::string_view::npos &&
        IguaisSemCaixa(SemBrancos(linha.substr(0, igual)), chave))
      return static_cast<long>(i);
  }
  return -1;
}

std::string ArquivoIni::LerTexto(std::string_view secao, std::string_view chave,
                                 std::string_view padrao) const {
  long s = AcharSecao(secao);
  long k = s < 0 ? -1 : AcharChave(s, chave);
  if (k < 0) return std::string(padrao);
  std::string_view linha = linhas_[static_cast<std::size_t>(k)];
  // The value starts after the first '=', so "A = b=c" reads "b=c".
  std::string_view valor = SemBrancos(linha.substr(linha.find('=') + 1));
  // Only one matching pair goes: "'x'" gives x, while "'x\"" is kept whole.
  if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') &&
      valor.back() == valor.front())
    valor = valor.substr(1, valor.size() - 2);
  // The cut to kTamanhoMaximoValor bytes comes after unquoting, so the quotes do not count.
  return std::string(valor.substr(0, kTamanhoMaximoValor));
}

std::int32_t ArquivoIni::LerInteiro(std::string_view secao, std::string_view chave,
                                    std::int32_t padrao) const {
  // A missing key reads as the empty text, so it reaches padrao through the same failed conversion
  // as an empty or non-integer value.
  return tarvex::LerInteiro(LerTexto(secao, chave, "")).value_or(padrao);
}

std::optional<std::string> ArquivoIni::MotivoDaRecusa(std::string_view chave,
                                                      std::string_view valor) {
  // Checks run in order, so a value with both a line break and too many bytes is reported for the
  // line break.
  if (valor.find_first_of("\r\n") != std::string_view::npos)
    return "O valor de " + std::string(chave) +
           " contém uma quebra de linha e não pode ser gravado.";
  if (valor.find('\0') != std::string_view::npos)
    return "O valor de " + std::string(chave) + " contém um caractere nulo e não pode ser gravado.";
  if (valor.size() > kTamanhoMaximoValor)
    return "O valor de " + std::string(chave) + " tem " + std::to_string(valor.size()) +
           " bytes; o config.ini guarda no máximo " + std::to_string(kTamanhoMaximoValor) + ".";
  return std::nullopt;
}

namespace {

// The text the line holds so that the reader gives `valor` back: the reader drops the blanks
// at the ends and then one pair of quotes, so a pair of quotes around it keeps both.
std::string FormaGravada(std::string_view valor) {
  const bool brancoNasPontas =
      !valor.empty() && (EhBranco(valor.front()) || EhBranco(valor.back()));
  const bool entreAspas = valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') &&
                          valor.back() == valor.front();
  // " x" is written as "\" x\"" and "\"a\"" as "\"\"a\"\"": the reader trims and strips one pair,
  // giving back " x" and "\"a\"".
  if (brancoNasPontas || entreAspas) return "\"" + std::string(valor) + "\"";
  return std::string(valor);
}

}  // namespace

void ArquivoIni::EscreverTexto(std::string_view secao, std::string_view chave,
                               std::string_view valor) {
  // The refusal comes before any lookup, so a refused value leaves linhas_ untouched.
  if (auto motivo = MotivoDaRecusa(chave, valor)) throw ErroValorIni(*motivo);
  std::string linha = std::string(chave) + "=" + FormaGravada(valor);
  long s = AcharSecao(secao);
  if (s < 0) {
    // A blank line separates a new section from a last line with text; an empty file gets none.
    if (!linhas_.empty() && !SemBrancos(linhas_.back()).empty()) linhas_.emplace_back();
    linhas_.push_back("[" + std::string(secao) + "]");
    linhas_.push_back(std::move(linha));
    return;
  }
  long k = AcharChave(s, chave);
  if (k >= 0) {
    // The replaced line takes the caller's spelling of the key: "porta" written over "Porta=1"
    // becomes "porta=...".
    linhas_[static_cast<std::size_t>(k)] = std::move(linha);
    return;
  }
  // After the section's last non-blank line, so the blank line before the next section stays.
  auto ultima = static_cast<std::size_t>(s);
  // With "[A]", "x=1", "", "[B]", ultima ends at 1 and the key goes in at 2, before the blank
  // line.
  for (std::size_t i = ultima + 1; i < linhas_.size(); ++i) {
    std::string_view nome;
    if (NomeDeSecao(linhas_[i], nome)) break;
    if (!SemBrancos(linhas_[i]).empty()) ultima = i;
  }
  linhas_.insert(linhas_.begin() + static_cast<long>(ultima) + 1, std::move(linha));
}

void ArquivoIni::EscreverInteiro(std::string_view secao, std::string_view chave,
                                 std::int32_t valor) {
  EscreverTexto(secao, chave, std::to_string(valor));
}

std::string ArquivoIni::Texto() const {
  std::string texto;
  for (const auto& linha : linhas_) {
    texto += linha;
    // Every line, the last included, ends with quebra_, so a file read without a final line end
    // gains one when saved.
    texto += quebra_;
  }
  return texto;
}

}  // namespace tarvex
