//  The frames of the Libratek WT3000-I-R (balLibratekWT3000IR): status "ST", "US" or "OL", the
//  sign, the weight.
#include "tools/simulador/campos.h"
#include "tools/simulador/quadros.h"

namespace tarvex::simulacao {
namespace {

std::optional<std::string> QuadroLibratekWT3000IR(SituacaoBalanca situacao, double peso) {
  const char* cabecalho = situacao == SituacaoBalanca::Instavel   ? "US,GS,+"
                          : situacao == SituacaoBalanca::Negativo ? "ST,GS,-"
                                                                  : "ST,GS,+";
  if (situacao == SituacaoBalanca::Sobrecarga) return "OL,GS,+99999999kg\r\n";
  return cabecalho + Decimal(peso, 8) + "kg\r\n";
}

// A negative zero is no weight below zero.
double LeituraLibratekWT3000IR(SituacaoBalanca situacao, double peso) {
  if (situacao == SituacaoBalanca::Negativo && ValorDe(Decimal(peso, 8)) == 0) return 0;
  if (situacao != SituacaoBalanca::Estavel) return LeituraEsperada(situacao, peso);
  return ValorDe(Decimal(peso, 8));
}

//  The status in 1 and 2, the sign in 7, the weight in the 8 characters from 8:
//    S T , G S , + 0 0 1 2 . 5 0 0 k g CR LF
//    1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 18 19
const CasoDeQuadro kQuadros[] = {
    {"ST estável", "ST,GS,+0012.500kg\r\n", ',', 12.5},
    {"ST vírgula sob ponto", "ST,GS,+0012,500kg\r\n", '.', 12.5},
    {"ST com brancos no peso", "ST,GS,+  12.500kg\r\n", ',', 12.5},
    {"ST com sinal negativo", "ST,GS,-0001.250kg\r\n", ',', kPesoNegativo},
    {"ST menos zero é zero", "ST,GS,-0000.000kg\r\n", ',', 0},
    {"ST peso que não é número: sem leitura", "ST,GS,+00A2.500kg\r\n", ',', kSemLeitura},
    Incompleta({"ST sem peso: sem leitura", "ST,GS,+", ',', kSemLeitura}),
    {"US instável", "US,GS,+0012.500kg\r\n", ',', kPesoInstavel},
    {"OL sobrecarga", "OL,GS,+99999999kg\r\n", ',', kSobrecarga},
    {"OL com sinal negativo", "OL,GS,-99999999kg\r\n", ',', kPesoNegativo},
    Incompleta({"OL curto: sobrecarga", "OL", ',', kSobrecarga}),
    {"st minúsculo: sem leitura", "st,GS,+0012.500kg\r\n", ',', kSemLeitura},
    {"branco antes do status: sem leitura", " ST,GS,+0012.500kg\r\n", ',', kSemLeitura},
    {"outro status: sem leitura", "NT,GS,+0012.500kg\r\n", ',', kSemLeitura},
    {"lixo", "#@!?*&%$#@!?\r\n", ',', kSemLeitura},
    {"vazia", "", ',', kSemLeitura},
};

const InscricaoDePerfil kInscrito{{.modelo = TTvxBALModelo::balLibratekWT3000IR,
                                   .quadros = kQuadros,
                                   .quadro = QuadroLibratekWT3000IR,
                                   .leitura = LeituraLibratekWT3000IR}};

}  // namespace
}  // namespace tarvex::simulacao
