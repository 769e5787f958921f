//  LucasTec (balLucasTec). Request: ENQ. The scale answers four lines, each ended by CR; the
//  first never counts, and the weight holds once lines 2, 3 and 4 agree (else -1). A line:
//    STX P _ 1 , 2 5 0 _ k g _ L _ 0 , 1 0 0 _ k g _ T _ 1 , 3 5 0 _ k g _ B _
//  the number before "kg L" is the net weight, before "kg T" the tare, before "kg B" the gross.
//  The net weight when above 0, else the gross; a gross below the tare is negative (-2). A line
//  without "kg B " reads 0. A line that does not arrive is no reading (-9), with the failure's
//  text as the answer kept.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

class TTvxBALLucasTec : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  void LeSerial(int MillisecTimeOut) override {
    const LeituraDoModelo& leitura = Registro().leitura;
    const std::string falha = LerEmLinhas(leitura.linhas, MillisecTimeOut, leitura.decidir);
    if (!falha.empty()) fpUltimaResposta = falha;
    RegistrarLeitura(" , Resposta: ");
  }

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    if (aResposta.empty()) return 0;
    const int stx = Posicao("\x02", aResposta);
    const std::string texto = stx > 0 ? aResposta.substr(static_cast<std::size_t>(stx)) : aResposta;
    if (texto.find("kg B ") == std::string::npos || texto.size() < 2) return 0;
    const double liquido = ValorDoRotulo(texto, "kg L");
    const double tara = ValorDoRotulo(texto, "kg T");
    const double bruto = ValorDoRotulo(texto, "kg B");
    if (bruto < tara) return kPesoNegativo;
    return liquido > 0 ? liquido : bruto;
  }

 private:
  // The number just before the label: from the last blank before it.
  double ValorDoRotulo(const std::string& texto, std::string_view rotulo) const {
    const int posicao = Posicao(Maiusculas(rotulo), Maiusculas(texto));
    if (posicao == 0) return 0;
    const std::string antes = Aparar(Copiar(texto, 1, posicao - 1));
    const int branco = UltimaPosicao(" ", antes);
    const char separador = SeparadorDecimal();
    const std::string numero =
        NormalizarDecimal(Copiar(antes, branco, static_cast<int>(antes.size())), separador);
    auto valor = ConverterEscalado(numero, 1000, separador);
    return valor ? PesoDeCampoComSinal(*valor) : 0;
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarLucasTec(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALLucasTec>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
