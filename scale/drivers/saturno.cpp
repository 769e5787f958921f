//  Saturno (balSaturno). Request: ENQ. The digits may come with the high bit set (0xB0 to 0xB9
//  for "0" to "9"); line ends, as bytes or written out ("[CR]", "[LF]"), are dropped:
//    0xB0 0xB0 0xB1 . 0xB2 0xB5 0xB0 E CR LF   -> '001.250E' -> '001.250' -> 1.25
//    1    2    3    4 5    6    7    8 9  10
//  The weight is the text before the first "E" (before the first "O" without one), or its first
//  9 characters when it has neither, read with the separator as sent: "." reads only where it
//  is the regional decimal separator (elsewhere 0). "I" unstable (-1), "N" negative (-2), "S"
//  overload (-10), a signed weight below zero negative; anything else 0.
#include <memory>

#include "base/conversoes.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {
namespace {

void RemoverTodos(std::string& texto, std::string_view parte) {
  for (std::size_t i; (i = texto.find(parte)) != std::string::npos;) texto.erase(i, parte.size());
}

std::string Preparar(std::string_view resposta) {
  std::string texto = Aparar(resposta);
  for (char& c : texto) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xB0 && byte <= 0xB9) c = static_cast<char>('0' + (byte & 0x0F));
  }
  for (std::string_view parte : {"\r", "\n", "[CR]", "[LF]"}) RemoverTodos(texto, parte);
  return texto;
}

class TTvxBALSaturno : public TTvxBALClass {
 public:
  using TTvxBALClass::TTvxBALClass;

  double InterpretarRepostaPeso(const std::string& aResposta) override {
    std::string texto = Maiusculas(Aparar(Preparar(aResposta)));
    std::size_t fim = texto.find('E');
    if (fim == std::string::npos) fim = texto.find('O');
    texto = fim == std::string::npos ? Copiar(texto, 1, 9) : texto.substr(0, fim);
    if (texto.empty()) return 0;
    if (auto peso = ConverterDecimal(texto, SeparadorDecimal())) return PesoDeCampoComSinal(*peso);
    return PesoDaLetra(texto, kLetrasINS, 0);
  }
};

}  // namespace

namespace drivers {
std::unique_ptr<TTvxBALClass> CriarSaturno(TTvxBAL* dono, const RegistroModelo& registro) {
  return std::make_unique<TTvxBALSaturno>(dono, registro);
}
}  // namespace drivers

}  // namespace tarvex
