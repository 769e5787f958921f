// The model registry and the model selection of the component.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "scale/tvx_bal.h"

namespace tarvex {
namespace {

// config.ini stores the ordinal: every name must keep its number for ever. A new model appends
// its line here.
TEST(RegistroModelosTest, CadaOrdinalTemSeuNomeESeuModeloStr) {
  // Row i holds the registry name, the driver class and the ModeloStr that ordinal i must have.
  // Rows 0 and 16 share TTvxBALClass and "Generica", and rows 5 and 10 both report "Urano", so a
  // ModeloStr alone does not identify an ordinal.
  const char* esperados[][3] = {
      {"balNenhum", "TTvxBALClass", "Generica"},
      {"balFilizola", "TTvxBALFilizola", "Filizola"},
      {"balToledo", "TTvxBALToledo", "Toledo"},
      {"balToledo2090", "TTvxBALToledo2090", "Toledo 2090"},
      {"balToledo2180", "TTvxBALToledo2180", "Toledo 2180"},
      {"balUrano", "TTvxBALUrano", "Urano"},
      {"balLucasTec", "TTvxBALLucasTec", "LucasTec"},
      {"balMagna", "TTvxBALMagna", "Magna"},
      {"balDigitron", "TTvxBALDigitron", "Digitron"},
      {"balMagellan", "TTvxBALMagellan", "Magellan"},
      {"balUranoPOP", "TTvxBALUranoPOP", "Urano"},
      {"balLider", "TTvxBALLider", "Lider"},
      {"balRinnert", "TTvxBALRinnert", "Rinnert"},
      {"balMuller", "TTvxBALMuller", "Muller"},
      {"balSaturno", "TTvxBALSaturno", "Saturno"},
      {"balAFTS", "TTvxBALAFTS", "AFTS"},
      {"balGenerica", "TTvxBALClass", "Generica"},
      {"balLibratek", "TTvxBALLibratek", "Libratek"},
      {"balMicheletti", "TTvxBALMicheletti", "Micheletti"},
      {"balAlfa", "TTvxBALAlfa", "Alfa"},
      {"balToledo9091_8530_8540", "TTvxBALToledo9091_8530_8540", "Toledo 9091 8530 8540"},
      {"balWeightechWT1000", "TTvxBALWeightechWT1000", "Weightech WT1000"},
      {"balMarelCG62XL", "TTvxBALMarelCG62XL", "Marel"},
      {"balWeightechWT3000_ABS", "TTvxBALWeightechWT3000_ABS", "Weightech WT3000_ABS"},
      {"balToledo2090N", "TTvxBALToledo2090N", "Toledo 2090N"},
      {"balToledoBCS21", "TTvxBALToledoBCS21", "Toledo BCS21"},
      {"balPrecision", "TTvxBALPrecision", "Precision"},
      {"balDigitron_UL", "TTvxBALDigitron_UL", "Digitron_UL"},
      {"balLibratekWT3000IR", "TTvxBALLibratekWT3000IR", "Libratek WT3000IR"},
      {"balToledoTi420", "TTvxBALToledoTi420", "Toledo Ti420"},
      {"balWeightechWT27R_ETH", "TTvxbalWeightechWT27R_ETH", "WeightechWT27R_ETH"},
      {"balCapital", "TTvxBALCapital", "Capital"},
      {"balMarte", "TTvxBALMarte", "Marte"},
      {"balLenkeLK2500", "TTvxBALLenkeLK2500", "Lenke LK2500"},
      {"balWeighTRUTest", "TTvxBALWeighTRUTest", "Weigh TRU-Test"},
      {"balUranoUDC", "TTvxBALUranoUDC", "UranoUDC"},
      {"balSiciliano", "TTvxBALSiciliano", "Siciliano"},
  };
  auto modelos = ModelosBalanca();
  // ASSERT stops the test before the loop when the counts differ, so a registry entry without a
  // row here fails at once instead of reading past the table.
  ASSERT_EQ(modelos.size(), std::size(esperados));
  for (std::size_t i = 0; i < modelos.size(); ++i) {
    SCOPED_TRACE(i);
    // The registry must be stored in ordinal order: entry i holds the enum whose value is i.
    EXPECT_EQ(static_cast<std::size_t>(modelos[i].modelo), i);
    EXPECT_EQ(modelos[i].nome, esperados[i][0]);
    EXPECT_EQ(modelos[i].classe, esperados[i][1]);
    EXPECT_EQ(modelos[i].modeloStr, esperados[i][2]);
    EXPECT_EQ(ModeloDoOrdinal(static_cast<int>(i)), modelos[i].modelo);
  }
  // Ordinals outside 0..size-1 give an empty result, tried at both ends: -1 and the count itself.
  EXPECT_FALSE(ModeloDoOrdinal(-1));
  EXPECT_FALSE(ModeloDoOrdinal(static_cast<int>(modelos.size())));
}

// A file that cannot be opened yields an empty string, which makes the regex_search assertions
// below fail.
std::string LerDaFonte(const std::string& relativo) {
  std::ifstream arquivo(std::string(TARVEX_FONTE_DIR) + "/" + relativo);
  std::stringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// The integers of `texto` that `padrao`'s first group captures.
std::set<int> Ordinais(const std::string& texto, const std::regex& padrao) {
  // A set sorts and drops duplicates, so an ordinal written twice counts once: the comparisons
  // check coverage, not repetition.
  std::set<int> ordinais;
  for (std::sregex_iterator i(texto.begin(), texto.end(), padrao), fim; i != fim; ++i)
    ordinais.insert(std::stoi((*i)[1]));
  return ordinais;
}

// Gives every integer from 0 to quantos - 1, e.g. DeZeroA(3) is {0, 1, 2}; zero gives an empty
// set.
std::set<int> DeZeroA(std::size_t quantos) {
  std::set<int> ordinais;
  for (int i = 0; i < static_cast<int>(quantos); ++i) ordinais.insert(i);
  return ordinais;
}

// What a user reads of the models follows the registry: the README's Modelo row names every
// ordinal but 0, its simulator paragraphs place every model, and the package says how many.
TEST(RegistroModelosTest, TextosNomeiamCadaModeloDoRegistro) {
  const std::size_t quantos = ModelosBalanca().size();
  const std::string leiame = LerDaFonte("README.md");
  std::smatch achado;

  // Takes the README table row that starts with "| Balanca | Modelo |", up to the end of that
  // line.
  ASSERT_TRUE(std::regex_search(leiame, achado, std::regex(R"(\| Balanca \| Modelo \|[^\n]*)")));
  std::set<int> esperados = DeZeroA(quantos);
  // The Modelo row must name every ordinal except 0.
  esperados.erase(0);
  // A number counts only after "(" or ", " and before a space, so text shaped like "(1 x, 2 y"
  // yields {1, 2} and other digits in the row are ignored.
  EXPECT_EQ(Ordinais(achado.str(), std::regex(R"((?:\(|, )(\d+) )")), esperados)
      << "README.md: the Modelo row of the configuration table";

  // The two paragraphs that sort every model the simulator plays by how it reads.
  ASSERT_TRUE(std::regex_search(leiame, achado, std::regex(R"(\nIt plays [^]*?\n\n)")));
  // The lazy [^]*? crosses newlines but stops at the first blank line, so each match is just the
  // one paragraph that begins with that phrase.
  std::string simulados = achado.str();
  ASSERT_TRUE(std::regex_search(leiame, achado, std::regex(R"(\nIt also plays [^]*?\n\n)")));
  simulados += achado.str();
  std::set<int> nosParenteses;
  // Only numbers inside parentheses with no nested parentheses count. The word boundaries keep
  // multi-digit numbers whole, and unlike the Modelo row, 0 is expected here.
  const std::regex parenteses(R"(\(([^()]*)\))");
  for (std::sregex_iterator i(simulados.begin(), simulados.end(), parenteses), fim; i != fim; ++i)
    for (int n : Ordinais((*i)[1].str(), std::regex(R"(\b(\d+)\b)"))) nosParenteses.insert(n);
  EXPECT_EQ(nosParenteses, DeZeroA(quantos)) << "README.md: the simulator's lists of models";

  const std::string controle = LerDaFonte("debian/control");
  // The first "(N modelos)" in the package description must equal the registry size.
  ASSERT_TRUE(std::regex_search(controle, achado, std::regex(R"(\((\d+)\s+modelos\))")));
  EXPECT_EQ(std::stoul(achado[1]), quantos) << "debian/control: the package's description";
}

// Every ordinal a config.ini may hold selects a driver: none is refused as unsupported.
TEST(RegistroModelosTest, TodoModeloCriaODriverQueReportaSeuModeloStr) {
  for (const auto& registro : ModelosBalanca()) {
    SCOPED_TRACE(registro.nome);
    // ASSERT ends the whole test at the first model without a creator, and SCOPED_TRACE names that
    // model.
    ASSERT_TRUE(registro.criar) << "modelo sem driver";
    TTvxBAL bal;
    // Selecting the model must store it and make the driver report the registry's ModeloStr.
    bal.Modelo(registro.modelo);
    EXPECT_EQ(bal.Modelo(), registro.modelo);
    EXPECT_EQ(bal.ModeloStr(), registro.modeloStr);
  }
}

TEST(RegistroModelosTest, ModeloSemDriverERecusadoSemMudarNada) {
  for (const auto& registro : ModelosBalanca()) {
    // Only entries without a creator are tried here; models that have a driver were covered by the
    // previous test.
    if (registro.criar) continue;
    SCOPED_TRACE(registro.nome);
    TTvxBAL bal;
    // A non-default baud is set first, so finding it unchanged afterwards shows that the refused
    // swap left the serial settings alone.
    bal.Device().Baud(4800);
    try {
      bal.Modelo(registro.modelo);
      ADD_FAILURE() << "aceitou um modelo sem driver";
    } catch (const ErroBalanca& erro) {
      // rfind(prefix, 0) == 0 is a starts-with test: the message must begin with this prefix.
      EXPECT_EQ(std::string(erro.what()).rfind("Modelo de balança ainda não suportado: ", 0), 0u);
    }
    EXPECT_EQ(bal.Modelo(), TTvxBALModelo::balNenhum);
    EXPECT_EQ(bal.Device().Baud(), 4800);
  }
}

TEST(SelecaoModeloTest, TrocaGuardaLogEPosicoesEReiniciaASerial) {
  TTvxBAL bal;
  int chamadas = 0;
  bal.ArqLOG("/tmp/balanca.log");
  bal.OnGravarLog([&](const std::string&, bool& tratado) {
    ++chamadas;
    tratado = true;
  });
  bal.PosIni(6);
  bal.PosFim(4);
  TTvxDevice& device = bal.Device();
  device.Baud(4800);
  device.Data(7);
  device.Parity(TTvxSerialParity::pEven);
  device.Stop(TTvxSerialStop::s2);
  device.HandShake(TTvxHandShake::hsRTS_CTS);

  // balNenhum is already the model of a new component, so this is not a swap and the serial
  // settings are not reset.
  bal.Modelo(TTvxBALModelo::balNenhum);  // the same model: nothing happens
  EXPECT_EQ(device.Baud(), 4800);

  // balGenerica uses the same driver class as balNenhum, but its ordinal differs, so the swap
  // takes place.
  bal.Modelo(TTvxBALModelo::balGenerica);
  EXPECT_EQ(bal.ArqLOG(), "/tmp/balanca.log");
  EXPECT_EQ(bal.PosIni(), 6);
  EXPECT_EQ(bal.PosFim(), 4);
  ASSERT_TRUE(bal.OnGravarLog());
  bool tratado = false;
  // Calling the callback the component now holds must reach the lambda set before the swap, which
  // the counter shows.
  bal.OnGravarLog()("linha", tratado);
  EXPECT_EQ(chamadas, 1);
  // After the swap the serial port is back at 9600, 8 data bits, no parity, 1 stop bit, with no
  // handshake and no hardware flow.
  EXPECT_EQ(device.Baud(), 9600);
  EXPECT_EQ(device.Data(), 8);
  EXPECT_EQ(device.Parity(), TTvxSerialParity::pNone);
  EXPECT_EQ(device.Stop(), TTvxSerialStop::s1);
  EXPECT_EQ(device.HandShake(), TTvxHandShake::hsNenhum);
  EXPECT_FALSE(device.HardFlow());
}

TEST(SelecaoModeloTest, ComponenteAtivoRecusaATroca) {
  TTvxBAL bal;
  bal.Porta("NULL");
  // The component is made active before the swap is attempted, and the refused swap must leave the
  // model at balNenhum.
  bal.Ativar();
  try {
    bal.Modelo(TTvxBALModelo::balGenerica);
    ADD_FAILURE() << "trocou o modelo com o componente ativo";
  } catch (const ErroBalanca& erro) {
    EXPECT_STREQ(erro.what(), "Não é possível mudar o Modelo com TvxBAL Ativo");
  }
  EXPECT_EQ(bal.Modelo(), TTvxBALModelo::balNenhum);
}

TEST(SelecaoModeloTest, DriverSoNasceDeUmComponente) {
  try {
    // A driver built with a null owner must throw instead of being created.
    TTvxBALClass driver(nullptr);
    ADD_FAILURE();
  } catch (const ErroBalanca& erro) {
    EXPECT_STREQ(erro.what(), "Essa Classe deve ser instanciada por TTvxBAL");
  }
}

TEST(SelecaoModeloTest, ComponenteNovoTemOsPadroes) {
  TTvxBAL bal;
  EXPECT_EQ(bal.Porta(), "COM1");
  EXPECT_EQ(bal.Device().TimeOut(), 1);
  EXPECT_EQ(bal.Intervalo(), 200);
  EXPECT_FALSE(bal.MonitorarBalanca());
  EXPECT_FALSE(bal.Ativo());
  EXPECT_EQ(bal.ModeloStr(), "Generica");
}

TEST(PrecoTest, ModeloSemPrecoFalhaComONomeDoModeloEVoltaAoEstadoAnterior) {
  TTvxBAL bal;
  bal.Porta("NULL");
  try {
    // A model without a price feature must fail with its own name in the message. Ativo is false
    // afterwards, the same state it had before the call.
    bal.EnviarPrecoKg(125000, 100);
    ADD_FAILURE();
  } catch (const ErroBalanca& erro) {
    EXPECT_STREQ(erro.what(), "Modelo Generica não possui essa funcionalidade");
  }
  EXPECT_FALSE(bal.Ativo());
}

}  // namespace
}  // namespace tarvex
