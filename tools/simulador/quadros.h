#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scale/tvx_bal.h"

// The frames of each model, written once and read by three consumers: the model's unit test
// (every row through a fresh driver), the simulator (which plays them) and the fuzz seeds.
//
// A model's frame file (tools/simulador/quadros_<family>.cpp) holds, beside its driver:
//   - its frame table: one CasoDeQuadro per row, with a legend, the answer bytes, the decimal
//     separator in force, the answers read before it when the driver's state matters, and the
//     reading the driver must give;
//   - one small function that builds its frame for any weight and situation, so the simulator
//     plays "peso 12,5"; the table's rows are played as they stand ("tabela N");
//   - one InscricaoDePerfil that puts both on the list below. Nothing else names the model.
namespace tarvex::simulacao {

enum class SituacaoBalanca { Estavel, Instavel, Negativo, Sobrecarga };

// The reading a driver gives for a frame of this situation: the weight itself when stable,
// else the code of the situation.
double LeituraEsperada(SituacaoBalanca situacao, double peso);

using QuadroSimulado = std::optional<std::string> (*)(SituacaoBalanca situacao, double peso);
using LeituraSimulada = double (*)(SituacaoBalanca situacao, double peso);

// One row of a frame table.
struct CasoDeQuadro {
  const char* legenda;
  std::string resposta;
  char separador;  // the regional decimal separator in force
  double esperado;
  // Answers the same driver reads first, for the rows whose reading depends on earlier frames.
  std::vector<std::string> anteriores = {};
  // The positions of the generic model; 0 = none.
  int posIni = 0;
  int posFim = 0;
  // Where the answer is whole, in bytes from its start: at its last byte (kNoUltimoByte) unless
  // the row is marked with CompletaEm or Incompleta.
  int completaEm = kNoUltimoByte;

  static constexpr int kNoUltimoByte = -1;
  static constexpr int kNunca = 0;
};

// A row whose answer is whole before its last byte: what follows is no part of it (a LF after
// the CR that ends it, the next frame).
inline CasoDeQuadro CompletaEm(int bytes, CasoDeQuadro caso) {
  caso.completaEm = bytes;
  return caso;
}
// A row that is not a whole answer of its model (no terminator, bytes of no frame): a read
// that ends on a complete answer waits the model's fixed pause for it, as every read did.
inline CasoDeQuadro Incompleta(CasoDeQuadro caso) {
  caso.completaEm = CasoDeQuadro::kNunca;
  return caso;
}

// Another kind of frame of a model that sends more than one, chosen with "protocolo NOME".
struct VarianteQuadro {
  std::string_view nome;
  QuadroSimulado quadro;
  LeituraSimulada leitura = LeituraEsperada;
};

struct PerfilSimulado {
  TTvxBALModelo modelo;
  // The model's frame table.
  std::span<const CasoDeQuadro> quadros;
  // The model's frame for a weight in kilograms (0 or more) in a situation; nothing when the
  // protocol has no frame for that situation.
  QuadroSimulado quadro;
  // The positions the driver must be given to read these frames (generic model); 0 = none.
  int posIni = 0;
  int posFim = 0;
  // What the model's driver reads from each frame, when it differs from LeituraEsperada.
  LeituraSimulada leitura = LeituraEsperada;
  // The model's other frame kinds; `quadro` is the one in force at start.
  std::span<const VarianteQuadro> variantes = {};
  // Bytes per piece of an answer sent in pieces, kIntervaloPedacosMs apart; 0 = in one write.
  int pedaco = 0;

  // The request bytes of the model, from its registry row; empty for a scale that transmits by
  // itself.
  std::string_view Requisicao() const;
  // The driver reads the frame line by line (its registry row), so the frame as a whole is not
  // one answer.
  bool EmLinhas() const;
};

inline constexpr int kIntervaloPedacosMs = 10;

// Puts a model's profile on the list; one static instance per frame file.
struct InscricaoDePerfil {
  explicit InscricaoDePerfil(const PerfilSimulado& perfil);
};

// Every model's profile, in the order of the models.
std::span<const PerfilSimulado> PerfisSimulados();
// The profile of a model, or nullptr when the simulator does not play it.
const PerfilSimulado* PerfilSimuladoDe(TTvxBALModelo modelo);

// The variant of a profile by its name, or nullptr.
const VarianteQuadro* VarianteDe(const PerfilSimulado& perfil, std::string_view nome);

// The tare the simulated scale holds ("tara KG"), 0 for none: frames that carry a tare show it.
double TaraSimulada();
void DefinirTaraSimulada(double tara);

// The Toledo indicators' continuous output for a weight (net when there is a tare) with
// `casas` decimals: the situation in the status bits, the tare and the net bit when there is one.
std::string QuadroContinuoSimulado(SituacaoBalanca situacao, double peso, int casas);

// The rows of the Toledo indicators' continuous output, which the tables of the three models
// that read it share.
std::vector<CasoDeQuadro> CasosContinuoToledo();
// A table: the model's own rows, then `mais`.
std::vector<CasoDeQuadro> Juntar(std::span<const CasoDeQuadro> proprios,
                                 std::vector<CasoDeQuadro> mais);

// Bytes that no protocol reads as a weight.
std::string QuadroLixo();

// The lines of a frame that the driver reads one at a time, without their line endings.
std::vector<std::string> LinhasDoQuadro(const std::string& quadro);

}  // namespace tarvex::simulacao
