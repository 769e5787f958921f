/*
 * Holds one constant row per scale model, in the order of the TTvxBALModelo ordinals, tying each
 * model to the creator of its driver, its reading settings, its capabilities and the test that
 * tells when the bytes received make a whole answer. A compile-time check keeps every row at the
 * index of its own ordinal, so each lookup here is a plain index after a range check.
 * RespostaCompletaDoModelo and FimFixoDaResposta look at a row's reading form before its
 * completeness test, so a model read by line count needs no test of its own. An unknown ordinal
 * gives nothing from ModeloDoOrdinal and an ErroBalanca from RegistroDoModelo.
 */
#include "scale/modelos.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "scale/completude.h"
#include "scale/tvx_bal_class.h"

namespace tarvex {

// The drivers' creators, one per protocol family (scale/drivers/); models that share a protocol
// share a creator and differ by their row.
namespace drivers {
// CriarGenerica serves two rows, balNenhum and balGenerica, which also share the
// repeat-until-stable reading and the end-of-line test.
std::unique_ptr<TTvxBALClass> CriarGenerica(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarToledo(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarToledo2090(TTvxBAL* dono, const RegistroModelo& registro);
// One creator for the Toledo 2180 and Ti420 rows; both read five lines and name no completeness
// test, since their count of lines decides it.
std::unique_ptr<TTvxBALClass> CriarToledoLinhasComCrase(TTvxBAL* dono,
                                                        const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarToledo9091(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarToledo2090N(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarToledoBCS21(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarFilizola(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarUrano(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarUranoUDC(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarRinnert(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMuller(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarWeightechWT1000(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarWeightechWT3000_ABS(TTvxBAL* dono,
                                                       const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMarelCG62XL(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarWeighTRUTest(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarLider(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarLibratek(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarPrecision(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarLenkeLK2500(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarLucasTec(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMagna(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarDigitron(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMagellan(TTvxBAL* dono, const RegistroModelo& registro);
// The Urano POP row shows the same display name as the Urano row but has its own creator, the 600
// ms wait and an LF end.
std::unique_ptr<TTvxBALClass> CriarUranoPOP(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarSaturno(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarAFTS(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMicheletti(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarAlfa(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarDigitronUL(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarLibratekWT3000IR(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarWeightechWT27R(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarCapital(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarMarte(TTvxBAL* dono, const RegistroModelo& registro);
std::unique_ptr<TTvxBALClass> CriarSiciliano(TTvxBAL* dono, const RegistroModelo& registro);
// Completeness tests of drivers whose answers need more than the shared completude ones; several
// rows share one: Filizola with Magellan, Urano with Urano UDC, Weightech with both WT1000 and
// WT3000_ABS.
bool RespostaCompletaToledo(std::string_view recebidos);
bool RespostaCompletaToledo2090(std::string_view recebidos);
bool RespostaCompletaToledo2090N(std::string_view recebidos);
// FimFixoDaResposta picks this test out by identity and counts its answers as ending at CR.
bool RespostaCompletaToledo9091(std::string_view recebidos);
bool RespostaCompletaFilizola(std::string_view recebidos);
bool RespostaCompletaUrano(std::string_view recebidos);
bool RespostaCompletaLider(std::string_view recebidos);
bool RespostaCompletaWeightech(std::string_view recebidos);
bool RespostaCompletaWeighTRUTest(std::string_view recebidos);
}  // namespace drivers

namespace {

using M = TTvxBALModelo;
using F = FormaLeitura;

// The generic scale repeats its request while the weight is unstable.
constexpr LeituraDoModelo kAteEstavel{.forma = F::RepeteAteEstavel};
// The Toledo 2090 asks without purging: an answer already on its way is kept.
constexpr LeituraDoModelo kSemLimpar{.limparAntes = false};
// Five lines per request; the weight counts once the last three agree.
constexpr LeituraDoModelo kCincoLinhas{
    .forma = F::EmLinhas, .linhas = 5, .decidir = PesoDasUltimasTresIguais};

// The Urano UDC asks with EOT, the Weigh TRU-Test with "{RW}"; both repeat while unstable.
constexpr LeituraDoModelo kAteEstavelEot{.forma = F::RepeteAteEstavel, .pedido = "\x04"};
// Fields not named in these designated initializers keep LeituraDoModelo's defaults; the Weigh
// TRU-Test driver sends this pedido itself from its row's leitura.
constexpr LeituraDoModelo kAteEstavelRW{.forma = F::RepeteAteEstavel, .pedido = "{RW}"};
// The Lider sends nothing and listens again while the weight moves.
constexpr LeituraDoModelo kEscutaAteEstavel{.forma = F::RepeteAteEstavel, .pedido = ""};
// Scales that transmit by themselves: nothing is sent, what piled up is dropped.
constexpr LeituraDoModelo kSoEscuta{.forma = F::SoEscuta, .pedido = ""};
// Four lines per request; the weight counts once the last three agree.
constexpr LeituraDoModelo kQuatroLinhas{
    .forma = F::EmLinhas, .linhas = 4, .decidir = PesoDasUltimasTresIguais};
// The Magna and the Magellan are asked with a letter of their own.
constexpr LeituraDoModelo kPedidoP{.pedido = "P"};
// kPedidoW goes only to the Magellan row, whose end test is Filizola's.
constexpr LeituraDoModelo kPedidoW{.pedido = "W"};
// The Urano POP takes longer to answer.
constexpr LeituraDoModelo kEsperaUranoPOP{.espera = esperas::kProtocoloUranoPOP};
// The Marte answers "D05", which its driver sends after the usual request.
constexpr LeituraDoModelo kPedidoD05{.pedido = "D05"};

// The self-checkout Toledo takes operator commands and a price.
constexpr Capacidades kSelfCheckout{.comandos = true, .preco = true};

// A model whose driver is not built yet has no creator; selecting it is refused.
constexpr RegistroModelo kModelos[] = {
    {M::balNenhum,
     "balNenhum",
     "TTvxBALClass",
     "Generica",
     drivers::CriarGenerica,
     kAteEstavel,
     {},
     completude::AteFimDeLinha},
    {M::balFilizola,
     "balFilizola",
     "TTvxBALFilizola",
     "Filizola",
     drivers::CriarFilizola,
     kAteEstavel,
     {},
     drivers::RespostaCompletaFilizola},
    {M::balToledo,
     "balToledo",
     "TTvxBALToledo",
     "Toledo",
     drivers::CriarToledo,
     {},
     kSelfCheckout,
     drivers::RespostaCompletaToledo},
    {M::balToledo2090,
     "balToledo2090",
     "TTvxBALToledo2090",
     "Toledo 2090",
     drivers::CriarToledo2090,
     kSemLimpar,
     {},
     drivers::RespostaCompletaToledo2090},
    {M::balToledo2180, "balToledo2180", "TTvxBALToledo2180", "Toledo 2180",
     drivers::CriarToledoLinhasComCrase, kCincoLinhas},
    {M::balUrano,
     "balUrano",
     "TTvxBALUrano",
     "Urano",
     drivers::CriarUrano,
     kAteEstavel,
     {},
     drivers::RespostaCompletaUrano},
    {M::balLucasTec, "balLucasTec", "TTvxBALLucasTec", "LucasTec", drivers::CriarLucasTec,
     kQuatroLinhas},
    {M::balMagna,
     "balMagna",
     "TTvxBALMagna",
     "Magna",
     drivers::CriarMagna,
     kPedidoP,
     {},
     completude::AteCR},
    {M::balDigitron,
     "balDigitron",
     "TTvxBALDigitron",
     "Digitron",
     drivers::CriarDigitron,
     {},
     {},
     completude::AteETX},
    {M::balMagellan,
     "balMagellan",
     "TTvxBALMagellan",
     "Magellan",
     drivers::CriarMagellan,
     kPedidoW,
     {},
     drivers::RespostaCompletaFilizola},
    {M::balUranoPOP,
     "balUranoPOP",
     "TTvxBALUranoPOP",
     "Urano",
     drivers::CriarUranoPOP,
     kEsperaUranoPOP,
     {},
     completude::AteLF},
    {M::balLider,
     "balLider",
     "TTvxBALLider",
     "Lider",
     drivers::CriarLider,
     kEscutaAteEstavel,
     {},
     drivers::RespostaCompletaLider},
    {M::balRinnert,
     "balRinnert",
     "TTvxBALRinnert",
     "Rinnert",
     drivers::CriarRinnert,
     kAteEstavel,
     {},
     completude::AteETX},
    {M::balMuller,
     "balMuller",
     "TTvxBALMuller",
     "Muller",
     drivers::CriarMuller,
     kAteEstavel,
     {},
     completude::AteETX},
    {M::balSaturno,
     "balSaturno",
     "TTvxBALSaturno",
     "Saturno",
     drivers::CriarSaturno,
     {},
     {},
     completude::AteLF},
    {M::balAFTS, "balAFTS", "TTvxBALAFTS", "AFTS", drivers::CriarAFTS, {}, {}, completude::AteCR},
    {M::balGenerica,
     "balGenerica",
     "TTvxBALClass",
     "Generica",
     drivers::CriarGenerica,
     kAteEstavel,
     {},
     completude::AteFimDeLinha},
    {M::balLibratek,
     "balLibratek",
     "TTvxBALLibratek",
     "Libratek",
     drivers::CriarLibratek,
     kSoEscuta,
     {},
     completude::AteLF},
    {M::balMicheletti,
     "balMicheletti",
     "TTvxBALMicheletti",
     "Micheletti",
     drivers::CriarMicheletti,
     {},
     {},
     completude::AteCR},
    {M::balAlfa, "balAlfa", "TTvxBALAlfa", "Alfa", drivers::CriarAlfa, {}, {}, completude::AteCR},
    {M::balToledo9091_8530_8540,
     "balToledo9091_8530_8540",
     "TTvxBALToledo9091_8530_8540",
     "Toledo 9091 8530 8540",
     drivers::CriarToledo9091,
     {},
     {},
     drivers::RespostaCompletaToledo9091},
    {M::balWeightechWT1000,
     "balWeightechWT1000",
     "TTvxBALWeightechWT1000",
     "Weightech WT1000",
     drivers::CriarWeightechWT1000,
     kAteEstavel,
     {},
     drivers::RespostaCompletaWeightech},
    {M::balMarelCG62XL,
     "balMarelCG62XL",
     "TTvxBALMarelCG62XL",
     "Marel",
     drivers::CriarMarelCG62XL,
     kAteEstavel,
     {},
     completude::AteCR},
    {M::balWeightechWT3000_ABS,
     "balWeightechWT3000_ABS",
     "TTvxBALWeightechWT3000_ABS",
     "Weightech WT3000_ABS",
     drivers::CriarWeightechWT3000_ABS,
     kAteEstavel,
     {},
     drivers::RespostaCompletaWeightech},
    {M::balToledo2090N,
     "balToledo2090N",
     "TTvxBALToledo2090N",
     "Toledo 2090N",
     drivers::CriarToledo2090N,
     {},
     {},
     drivers::RespostaCompletaToledo2090N},
    {M::balToledoBCS21,
     "balToledoBCS21",
     "TTvxBALToledoBCS21",
     "Toledo BCS21",
     drivers::CriarToledoBCS21,
     {},
     {},
     completude::AteCR},
    {M::balPrecision,
     "balPrecision",
     "TTvxBALPrecision",
     "Precision",
     drivers::CriarPrecision,
     kSoEscuta,
     {},
     completude::DeSTXAteCR},
    {M::balDigitron_UL,
     "balDigitron_UL",
     "TTvxBALDigitron_UL",
     "Digitron_UL",
     drivers::CriarDigitronUL,
     {},
     {},
     completude::AteCR},
    {M::balLibratekWT3000IR,
     "balLibratekWT3000IR",
     "TTvxBALLibratekWT3000IR",
     "Libratek WT3000IR",
     drivers::CriarLibratekWT3000IR,
     {},
     {},
     completude::AteLF},
    {M::balToledoTi420, "balToledoTi420", "TTvxBALToledoTi420", "Toledo Ti420",
     drivers::CriarToledoLinhasComCrase, kCincoLinhas},
    {M::balWeightechWT27R_ETH,
     "balWeightechWT27R_ETH",
     "TTvxbalWeightechWT27R_ETH",
     "WeightechWT27R_ETH",
     drivers::CriarWeightechWT27R,
     {},
     {},
     completude::AteLF},
    {M::balCapital,
     "balCapital",
     "TTvxBALCapital",
     "Capital",
     drivers::CriarCapital,
     {},
     {},
     completude::AteCR},
    {M::balMarte,
     "balMarte",
     "TTvxBALMarte",
     "Marte",
     drivers::CriarMarte,
     kPedidoD05,
     {},
     completude::AteLF},
    {M::balLenkeLK2500,
     "balLenkeLK2500",
     "TTvxBALLenkeLK2500",
     "Lenke LK2500",
     drivers::CriarLenkeLK2500,
     kSoEscuta,
     {},
     completude::DeSTXAteCR},
    {M::balWeighTRUTest,
     "balWeighTRUTest",
     "TTvxBALWeighTRUTest",
     "Weigh TRU-Test",
     drivers::CriarWeighTRUTest,
     kAteEstavelRW,
     {},
     drivers::RespostaCompletaWeighTRUTest},
    {M::balUranoUDC,
     "balUranoUDC",
     "TTvxBALUranoUDC",
     "UranoUDC",
     drivers::CriarUranoUDC,
     kAteEstavelEot,
     {},
     drivers::RespostaCompletaUrano},
    {M::balSiciliano,
     "balSiciliano",
     "TTvxBALSiciliano",
     "Siciliano",
     drivers::CriarSiciliano,
     {},
     {},
     completude::DeSTXAteETX},
};

// config.ini stores the ordinal, and a model is found by indexing its ordinal: row i must be the
// model of ordinal i.
constexpr bool CadaLinhaNoSeuOrdinal() {
  // Walks the rows in order and stops at the first whose model's ordinal differs from its index;
  // being constexpr, it runs in the compiler.
  for (std::size_t i = 0; i < std::size(kModelos); ++i)
    if (static_cast<std::size_t>(kModelos[i].modelo) != i) return false;
  return true;
}
// A row added, removed or moved out of enum order fails the build here instead of handing an
// ordinal read from config.ini another scale's row.
static_assert(CadaLinhaNoSeuOrdinal(), "a registry row out of its ordinal's place");

}  // namespace

// The whole table, rows in ordinal order; the array has static storage, so the span stays valid
// for the life of the program.
std::span<const RegistroModelo> ModelosBalanca() {
  return kModelos;
}

// Turns a stored ordinal into a model only when a row exists for it: with the 37 rows here, 0
// gives balNenhum, 36 gives balSiciliano, and -1 or 37 give nothing.
std::optional<TTvxBALModelo> ModeloDoOrdinal(int ordinal) {
  if (ordinal < 0 || ordinal >= static_cast<int>(std::size(kModelos))) return std::nullopt;
  return kModelos[static_cast<std::size_t>(ordinal)].modelo;
}

// Needs only the row and the bytes, not a driver object.
bool RespostaCompletaDoModelo(const RegistroModelo& registro, std::string_view recebidos) {
  const LeituraDoModelo& leitura = registro.leitura;
  // A line-read model is complete at its count of CRs, whatever its test: the Toledo 2180 row,
  // five lines, is complete at the fifth CR even when more bytes follow.
  if (leitura.forma == FormaLeitura::EmLinhas)
    return std::count(recebidos.begin(), recebidos.end(), CR) >= leitura.linhas;
  // Otherwise the row's own test decides; a row with no test is never complete, and the null check
  // keeps an empty test from being called.
  return registro.completa && registro.completa(recebidos);
}

// The single byte that ends every answer of the model, when there is one; tests that look for
// something else, such as the Urano 'g' or the Weigh TRU-Test bracket, give none.
std::optional<char> FimFixoDaResposta(const RegistroModelo& registro) {
  // Line-read rows end each line at CR, matching the count in RespostaCompletaDoModelo.
  if (registro.leitura.forma == FormaLeitura::EmLinhas) return CR;
  const RespostaCompleta completa = registro.completa;
  // The test is compared by address, so only these exact functions map to CR; another test that
  // also ends at CR reads as having no fixed end until it is listed here.
  if (completa == completude::AteCR || completa == completude::DeSTXAteCR ||
      completa == drivers::RespostaCompletaToledo9091)
    return CR;
  if (completa == completude::AteLF) return LF;
  // Both ETX tests, with or without a leading STX, end at ETX.
  if (completa == completude::AteETX || completa == completude::DeSTXAteETX) return ETX;
  // Every other test, including Filizola, Lider, Urano and the Toledo ones other than the 9091,
  // gives no fixed byte.
  return std::nullopt;
}

// Gives the row of a model or throws; the reference points into the static table, so it outlives
// any caller.
const RegistroModelo& RegistroDoModelo(TTvxBALModelo modelo) {
  // Goes through the ordinal so the one range check in ModeloDoOrdinal guards both lookups.
  int ordinal = static_cast<int>(modelo);
  // An enum value outside the table, such as one cast from 40, throws ErroBalanca naming that
  // number rather than indexing past the array.
  if (!ModeloDoOrdinal(ordinal))
    throw ErroBalanca("Modelo de balança inválido: " + std::to_string(ordinal));
  // In range by the check above and placed by the static_assert, so the row found is the model's
  // own.
  return kModelos[static_cast<std::size_t>(ordinal)];
}

}  // namespace tarvex
