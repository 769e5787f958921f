#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The continuous output of the Toledo industrial indicators, which the Toledo (its P03 kind),
// the Toledo 2090N and the Toledo 9091 8530 8540 send:
//    STX A B C w w w w w w t t t t t t CR [k]
//    1   2 3 4 5 . . . . 10 11 . . .16 17 18
//  A: bits 0-2 the decimal point, bits 3-4 the increment; B: bit 0 net, 1 negative, 2 over or
//  under range, 3 motion, 4 kg (clear: lb); C: keyboard requests. Bit 5 is set in all three.
//  k, when the indicator sends it, makes the 7-bit sum of the 18 bytes 0 modulo 128. Read as
//  8 bits from a 7E1 line, bit 7 of every byte is its even parity.
namespace tarvex::toledo_continuo {

enum class Achado {
  Nenhum,    // no frame of this format: the model's other rules read the answer
  Peso,      // a whole frame: `peso` is the reading
  Invalido,  // only frames that are cut or fail their checksum or parity: never a weight
};

struct Leitura {
  Achado achado = Achado::Nenhum;
  double peso = 0;
  bool emLibras = false;  // the indicator sends pounds; `peso` is already in kilograms
  // A frame has reached its CR but fails its checksum or parity: nothing more of it will come.
  bool quebrado = false;
};

inline constexpr double kQuilosPorLibra = 0.45359237;

// The last whole frame of the answer, else whether a cut or broken one is there.
Leitura Ler(std::string_view resposta);

// Whether the answer holds no whole frame but a cut or broken one: the read waits for the next.
bool SoQuadroIncompleto(std::string_view resposta);
// Whether the bytes received hold a frame up to its CR, good or broken: the read need not wait
// any longer for it.
bool QuadroInteiro(std::string_view recebidos);

// The part of a driver that reads this format: the reading of the answer's frame (-9 for a cut
// or broken one), or nothing when the answer holds none. The first frame in pounds is told once
// through `registrar`.
class LeitorContinuo {
 public:
  std::optional<double> Ler(std::string_view resposta,
                            const std::function<void(const std::string&)>& registrar);

 private:
  bool avisouLibras_ = false;
};

}  // namespace tarvex::toledo_continuo
