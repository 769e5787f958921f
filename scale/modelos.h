#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scale/completude.h"
#include "scale/esperas.h"

// The model registry: one row per scale model, the only place that lists them.
namespace tarvex {

class TTvxBAL;
class TTvxBALClass;

// The scale models. config.ini stores the ordinal, so this is a file format: values are only
// ever appended, never reordered.
enum class TTvxBALModelo : int {
  balNenhum = 0,
  balFilizola,
  balToledo,
  balToledo2090,
  balToledo2180,
  balUrano,
  balLucasTec,
  balMagna,
  balDigitron,
  balMagellan,
  balUranoPOP,
  balLider,
  balRinnert,
  balMuller,
  balSaturno,
  balAFTS,
  balGenerica,
  balLibratek,
  balMicheletti,
  balAlfa,
  balToledo9091_8530_8540,
  balWeightechWT1000,
  balMarelCG62XL,
  balWeightechWT3000_ABS,
  balToledo2090N,
  balToledoBCS21,
  balPrecision,
  balDigitron_UL,
  balLibratekWT3000IR,
  balToledoTi420,
  balWeightechWT27R_ETH,
  balCapital,
  balMarte,
  balLenkeLK2500,
  balWeighTRUTest,
  balUranoUDC,
  balSiciliano,
};

// How a model reads one weight, as the driver base carries it out.
enum class FormaLeitura {
  RespostaUnica,     // request, protocol wait, one read of whatever arrives
  RepeteAteEstavel,  // the same, again and again while the scale reports unstable; without a
                     // request only the read is repeated
  SoEscuta,          // no request: the scale transmits by itself
  EmLinhas,          // request, wait, `linhas` lines ended by CR, one reading decided from all
};

// Turns the readings of the lines of one answer into the one reading.
using DecisaoDasLinhas = double (*)(const std::vector<double>& leituras);

struct LeituraDoModelo {
  FormaLeitura forma = FormaLeitura::RespostaUnica;
  // The request bytes; empty for a scale that is only listened to.
  std::string_view pedido = "\x05";
  // Whether the device is purged before the request (what arrived unasked is dropped); with no
  // request, before listening.
  bool limparAntes = true;
  // The pause between the request and the read.
  std::chrono::milliseconds espera = esperas::kProtocolo;
  int linhas = 0;
  DecisaoDasLinhas decidir = nullptr;
};

// What a model offers besides the weight.
struct Capacidades {
  bool comandos = false;  // operator commands (tare, zero, display)
  bool preco = false;     // price per kilogram
};

struct RegistroModelo;
// Creates a model's driver for the component `dono`; the row is the driver's description.
using CriadorDriver = std::unique_ptr<TTvxBALClass> (*)(TTvxBAL* dono,
                                                        const RegistroModelo& registro);

// One row of the registry: everything the component and the driver base know of a model.
struct RegistroModelo {
  TTvxBALModelo modelo;
  std::string_view nome;       // the enumeration value, "balToledo"
  std::string_view classe;     // the driver class, "TTvxBALToledo"
  std::string_view modeloStr;  // the name the driver reports
  CriadorDriver criar;         // empty while the model's driver is not built
  LeituraDoModelo leitura = {};
  Capacidades capacidades = {};
  // Where the model's answer ends; none: the model's answer is never known to be whole (the
  // read waits the model's fixed pause).
  RespostaCompleta completa = nullptr;
};

std::span<const RegistroModelo> ModelosBalanca();
// The row of a model; ErroBalanca for a value outside the enumeration.
const RegistroModelo& RegistroDoModelo(TTvxBALModelo modelo);
// Whether `recebidos` hold a whole answer of the model: its line count for a model read in lines,
// else its row's rule. An empty answer is never whole.
bool RespostaCompletaDoModelo(const RegistroModelo& registro, std::string_view recebidos);
// The character every answer of the model ends with, when the model has one fixed end (a CR, a
// LF or an ETX); nothing when its answers end in more than one way.
std::optional<char> FimFixoDaResposta(const RegistroModelo& registro);
// The model of a stored ordinal; nothing when no model has it.
std::optional<TTvxBALModelo> ModeloDoOrdinal(int ordinal);

}  // namespace tarvex
