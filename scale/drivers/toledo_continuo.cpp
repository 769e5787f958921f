#include "scale/drivers/toledo_continuo.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "scale/codigos_peso.h"
#include "scale/conversoes_balanca.h"

namespace tarvex::toledo_continuo {
namespace {

constexpr std::size_t kSemChecksum = 17, kComChecksum = 18;
constexpr unsigned char kBit5 = 0x20;

unsigned char Byte(std::string_view texto, std::size_t i) {
  return static_cast<unsigned char>(texto[i]);
}

unsigned char SeteBits(std::string_view texto, std::size_t i) {
  return Byte(texto, i) & 0x7F;
}

bool EhDigito(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Whether the 7-bit byte may stand at `i` (0 = the STX) of a frame.
bool CabeNaPosicao(unsigned char c, std::size_t i) {
  if (i == 0) return c == STX;
  if (i <= 3) return (c & kBit5) != 0;
  if (i <= 15) return EhDigito(c);
  return c == CR;
}

// How many bytes from `inicio` fit a frame, up to its CR.
std::size_t BytesQueCabem(std::string_view resposta, std::size_t inicio) {
  std::size_t n = 0;
  while (n < kSemChecksum && inicio + n < resposta.size() &&
         CabeNaPosicao(SeteBits(resposta, inicio + n), n))
    ++n;
  return n;
}

// Read as 8 bits from a 7E1 line the bytes carry their parity in bit 7; a frame read as 7 bits
// has none. Either way, no byte may contradict it.
bool ParidadeCerta(std::string_view quadro) {
  bool oitoBits = false;
  for (std::size_t i = 0; i < quadro.size(); ++i) oitoBits |= (Byte(quadro, i) & 0x80) != 0;
  if (!oitoBits) return true;
  for (std::size_t i = 0; i < quadro.size(); ++i)
    if (std::popcount(static_cast<unsigned>(Byte(quadro, i))) % 2 != 0) return false;
  return true;
}

bool SomaZero(std::string_view quadro) {
  unsigned soma = 0;
  for (std::size_t i = 0; i < quadro.size(); ++i) soma += SeteBits(quadro, i);
  return soma % 128 == 0;
}

long long Digitos(std::string_view quadro, std::size_t inicio) {
  long long valor = 0;
  for (std::size_t i = inicio; i < inicio + 6; ++i)
    valor = valor * 10 + (SeteBits(quadro, i) - '0');
  return valor;
}

// The weight the digits mean under status A's decimal point: 0 hundreds, 1 tens, 2 units,
// 3 to 7 one to five decimals.
double PesoDosDigitos(long long digitos, unsigned char statusA) {
  const int ponto = statusA & 0x07;
  return static_cast<double>(digitos) * std::pow(10.0, 2 - ponto);
}

Leitura LerQuadro(std::string_view quadro) {
  const unsigned char a = SeteBits(quadro, 1), b = SeteBits(quadro, 2);
  Leitura leitura{.achado = Achado::Peso, .emLibras = (b & 0x10) == 0};
  if (b & 0x04)
    leitura.peso = kSobrecarga;
  else if (b & 0x08)
    leitura.peso = kPesoInstavel;
  else if (b & 0x02)
    leitura.peso = kPesoNegativo;
  else
    leitura.peso = PesoDosDigitos(Digitos(quadro, 4), a) * (leitura.emLibras ? kQuilosPorLibra : 1);
  return leitura;
}

enum class Forma { Inteiro, Cortado, Quebrado, Nenhum };

// What starts at `inicio` (an STX): a whole frame (its length in `tamanho`), one cut by the end
// of the answer, one whose checksum or parity fails, or no frame of this format.
Forma FormaEm(std::string_view resposta, std::size_t inicio, std::size_t& tamanho) {
  const std::size_t cabem = BytesQueCabem(resposta, inicio);
  const std::size_t restantes = resposta.size() - inicio;
  if (cabem < kSemChecksum) {
    // Cut: every byte up to the end fits, and the status bytes are there to tell the format.
    return cabem == restantes && cabem >= 4 ? Forma::Cortado : Forma::Nenhum;
  }
  tamanho = kSemChecksum;
  // A byte after the CR is its checksum, unless it is the STX of the next frame (and a
  // checksum that happens to be 2 holds).
  if (restantes > kSemChecksum) {
    const std::string_view comChecksum = resposta.substr(inicio, kComChecksum);
    if (SomaZero(comChecksum))
      tamanho = kComChecksum;
    else if (SeteBits(resposta, inicio + kSemChecksum) != STX)
      return Forma::Quebrado;
  }
  return ParidadeCerta(resposta.substr(inicio, tamanho)) ? Forma::Inteiro : Forma::Quebrado;
}

}  // namespace

Leitura Ler(std::string_view resposta) {
  Leitura ultima;
  bool invalido = false, quebrado = false;
  for (std::size_t i = 0; i < resposta.size(); ++i) {
    if (SeteBits(resposta, i) != STX) continue;
    std::size_t tamanho = 0;
    switch (FormaEm(resposta, i, tamanho)) {
      case Forma::Inteiro:
        ultima = LerQuadro(resposta.substr(i, tamanho));
        i += tamanho - 1;
        break;
      case Forma::Quebrado:
        quebrado = true;
        invalido = true;
        break;
      case Forma::Cortado:
        invalido = true;
        break;
      case Forma::Nenhum:
        break;
    }
  }
  if (ultima.achado == Achado::Nenhum && invalido) ultima.achado = Achado::Invalido;
  ultima.quebrado = quebrado;
  return ultima;
}

bool SoQuadroIncompleto(std::string_view resposta) {
  return Ler(resposta).achado == Achado::Invalido;
}

bool QuadroInteiro(std::string_view recebidos) {
  const Leitura leitura = Ler(recebidos);
  return leitura.achado == Achado::Peso || leitura.quebrado;
}

std::optional<double> LeitorContinuo::Ler(
    std::string_view resposta, const std::function<void(const std::string&)>& registrar) {
  const Leitura leitura = toledo_continuo::Ler(resposta);
  switch (leitura.achado) {
    case Achado::Nenhum:
      return std::nullopt;
    case Achado::Invalido:
      return kSemLeitura;
    case Achado::Peso:
      break;
  }
  if (leitura.emLibras && !avisouLibras_) {
    avisouLibras_ = true;
    registrar("O indicador envia o peso em libras (lb): convertido para quilos (kg)");
  }
  return leitura.peso;
}

}  // namespace tarvex::toledo_continuo
