#pragma once

#include <string_view>

// When an answer is whole. A read that ends on a complete answer waits for the model's answer
// only until these say it has all arrived; they look at the bytes received since the request
// and nothing else, so they never decide what the answer means, only where it ends.
namespace tarvex {

// Whether `recebidos` (the bytes since the request, or since listening began) hold a whole
// answer of the model.
using RespostaCompleta = bool (*)(std::string_view recebidos);

namespace completude {

// A CR has arrived: the answer is one line ended by CR (a LF after it is no part of it).
bool AteCR(std::string_view recebidos);
// A LF has arrived: the answer is one line ended by CR LF or LF.
bool AteLF(std::string_view recebidos);
// An ETX has arrived.
bool AteETX(std::string_view recebidos);
// A CR or a LF has arrived.
bool AteFimDeLinha(std::string_view recebidos);
// A frame from an STX to a CR after it: what came before the STX (the end of a frame that was
// already on its way) does not count.
bool DeSTXAteCR(std::string_view recebidos);
// A frame from an STX to an ETX after it.
bool DeSTXAteETX(std::string_view recebidos);
// Whether one of `terminadores` comes after the first `inicio` (when `inicio` is there).
bool TerminadorDepoisDe(std::string_view recebidos, char inicio, std::string_view terminadores);
// The line ends of `recebidos`: CR LF and LF count once, a CR alone once another byte follows
// it (a CR at the very end may still be waiting for its LF).
int FinsDeLinha(std::string_view recebidos);

}  // namespace completude
}  // namespace tarvex
