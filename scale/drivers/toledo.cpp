//  Toledo self-checkout scales (balToledo). Request: ENQ. The answer is one frame of five kinds
//  (recognised by TTvxBALSelfCheckout); the weight field is a number, or a status token:
//    "+III,III" / "IIIII"  unstable (-1)      "-III,III" / "NNNNN"  negative (-2)
//    "+SSS,SSS" / "SSSSS"  overload (-10)     "CCCCC" -11           "EEEEE" -12
//  Signs are dropped, so '-001.500' reads 1.5. A field without decimal separator is divided by
//  1000, or by 100 for good once an A or P03 frame has carried the two-decimals flag (bit 3).
//
//  Samples (positions 1-based):
//    B    STX 0 0 1 2 5 0 ETX                      1.25 (12.5 after the flag)
//    C    STX _ _ 1 . 2 5 0 _ k g CR               1.25
//    P03  STX 0 0 0 0 0 1 2 5 0 0 0 0 0 0 0 CR     1.25; with '8' (0x38) 2nd: 12.5
#include "scale/drivers/toledo.h"

#include <memory>

#include "base/conversoes.h"
#include "scale/completude.h"
#include "scale/device/tvx_device.h"
#include "scale/esperas.h"

namespace tarvex {
namespace {

constexpr std::string_view kSTX = "\x02", kETX = "\x03", kCR = "\r";

// I, N and S as everywhere, and the two letters only these scales send.
constexpr std::initializer_list<LetraDeStatus> kLetrasToledo = {{'I', kPesoInstavel},
                                                                {'N', kPesoNegativo},
                                                                {'S', kSobrecarga},
                                                                {'C', kPesoLetraC},
                                                                {'E', kPesoLetraE}};

bool AnunciaDuasCasas(std::string_view texto, int posicao) {
  std::string byte = Copiar(texto, posicao, 1);
  return !byte.empty() && (static_cast<unsigned char>(byte.front()) & 0x08) != 0;
}

std::string SemKg(std::string texto) {
  for (std::size_t i; (i = texto.find("kg")) != std::string::npos;) texto.erase(i, 2);
  return texto;
}

}  // namespace

std::string QuadroPrecoKg(std::int64_t aValor) {
  if (aValor < 0) throw ErroBalanca("O preço por quilo não pode ser negativo");
  std::string digitos = std::to_string(CentesimosDoPreco(aValor));
  if (digitos.size() < 6) digitos.insert(0, 6 - digitos.size(), '0');
  return STX + digitos.substr(0, 6) + ETX;
}

namespace drivers {
// Every kind ends at an ETX or a CR after the last STX; a C frame may come without its STX.
bool RespostaCompletaToledo(std::string_view recebidos) {
  if (toledo_continuo::QuadroInteiro(recebidos)) return true;
  const std::size_t s = recebidos.rfind(STX);
  if (s == std::string_view::npos) return completude::AteCR(recebidos);
  return recebidos.find_first_of("\x03\r", s + 1) != std::string_view::npos;
}

std::unique_ptr<TTvxBALClass> CriarToledo(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALToledo>(dono, registro);
}
}  // namespace drivers

void TTvxBALToledo::LeSerial(int MillisecTimeOut) {
  LerEInterpretar(MillisecTimeOut);
  RegistrarLeitura(" - Resposta: ", " - Protocolo: " + fpProtocolo);
}

double TTvxBALToledo::InterpretarRepostaPeso(const std::string& aResposta) {
  if (aResposta.empty()) return 0;
  if (auto peso = fpContinuo.Ler(aResposta, [this](const std::string& l) { RegistrarLog(l); })) {
    if (*peso != kSemLeitura) fpProtocolo = "Protocolo P03";
    return *peso;
  }
  const std::string texto = NormalizarStatus(CampoDoPeso(aResposta));
  if (texto.empty()) return 0;
  const char separador = SeparadorDecimal();
  if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), fpDecimais, separador))
    return *peso;
  return PesoDaLetra(texto, kLetrasToledo, 0);
}

bool TTvxBALToledo::SoQuadroIncompleto(const std::string& resposta) const {
  return toledo_continuo::SoQuadroIncompleto(resposta);
}

//    STX 0 0 1 2 5 0 ETX     12.50 a kilogram; the scale answers ACK, or anything else to refuse
bool TTvxBALToledo::EnviarPrecoKg(std::int64_t aValor, int aMillisecTimeOut) {
  EnviarRequisicao(QuadroPrecoKg(aValor));
  Esperar(esperas::kProtocolo);
  return Device().LeString(aMillisecTimeOut, 0, {}) == std::string(1, ACK);
}

std::string TTvxBALToledo::CampoDoPeso(const std::string& resposta) {
  const int s = UltimaPosicao(kSTX, resposta);
  switch (ReconhecerQuadro(resposta, s)) {
    case TipoQuadroToledo::Eth:
      return CampoEth(resposta, s);
    case TipoQuadroToledo::A:
      return CampoA(resposta, s);
    case TipoQuadroToledo::B:
      return CampoB(resposta, s);
    case TipoQuadroToledo::P03:
      return CampoP03(resposta);
    case TipoQuadroToledo::C:
      break;
  }
  return CampoC(resposta, s);
}

//  The frame from the STX up to the ETX (without it) becomes the answer kept:
//    STX 0 2 _ _ _ 0 0 1 2 5 0 . . . ETX
//    s  +1+2      +6        +11     +60
std::string TTvxBALToledo::CampoEth(const std::string& resposta, int s) {
  fpProtocolo = "Protocolo Eth";
  const int e = PosicaoOuFim(kETX, resposta, s + 1);
  fpUltimaResposta = Copiar(resposta, s, e - s);
  return Aparar(Copiar(resposta, s + 6, 6));
}

//  The flag is the 9th byte of the whole answer:
//    STX 0 0 0 1 2 5 0 8 0 0 0 0 0 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 22
std::string TTvxBALToledo::CampoA(const std::string& resposta, int s) {
  fpProtocolo = "Protocolo A";
  if (AnunciaDuasCasas(resposta, 9)) fpDecimais = 100;
  return Aparar(Copiar(resposta, s + 2, 6));
}

//    STX + S S S , S S S ETX
//    1   2 3 4 5 6 7 8 9 10
std::string TTvxBALToledo::CampoB(const std::string& resposta, int s) {
  fpProtocolo = "Protocolo B";
  const int e = Posicao(kETX, resposta, s + 1);
  return Aparar(Copiar(resposta, s + 1, e - s - 1));
}

//  The frame runs from the first STX through the first CR after it; the flag is its 2nd byte:
//    STX 8 0 0 0 0 1 2 5 0 0 0 0 0 0 0 CR
//    1   2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 17
std::string TTvxBALToledo::CampoP03(const std::string& resposta) {
  fpProtocolo = "Protocolo P03";
  const int f = Posicao(kSTX, resposta);
  int e = Posicao(kCR, resposta, f + 1);
  if (e == 0) e = static_cast<int>(resposta.size());
  const std::string quadro = Copiar(resposta, f, e - f + 1);
  if (AnunciaDuasCasas(quadro, 2)) fpDecimais = 100;
  return Copiar(quadro, 5, 6);
}

//  Without a CR the kind is not confirmed: the field runs to the end and the kind stays.
//    STX _ _ 1 . 2 5 0 _ k g CR
//    1   2 3 4 5 6 7 8 9 0 1 12
std::string TTvxBALToledo::CampoC(const std::string& resposta, int s) {
  int e = Posicao(kCR, resposta, s + 1);
  if (e > 0)
    fpProtocolo = "Protocolo C";
  else
    e = static_cast<int>(resposta.size()) + 1;
  return SemKg(Aparar(Copiar(resposta, s + 1, e - s - 1)));
}

}  // namespace tarvex
