#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A customer's scale traffic log (the one `AtivarLogTxt=S` writes) played back: each request is
// answered with the bytes the log recorded after the same request.
namespace tarvex::simulacao {

// One request of the log and everything received after it, up to the next request.
struct TrocaGravada {
  std::string pedido;
  std::string resposta;
};

// The exchanges of a traffic log, in order. Its lines are "-- " + "dd/mm hh:nn:ss:zzz" + " - "
// + a text; a text that runs over several lines (an answer holding line breaks, the activation
// banner) continues on the lines after it. A line that is neither is skipped and told to `aviso`
// with its number. Answers received with no request before them (a scale that transmits by
// itself) make exchanges with an empty request. A model read in lines (`emLinhas`) logs each
// line without the CR that ended it: the CR is put back.
std::vector<TrocaGravada> LerLogDeTrafego(std::string_view texto,
                                          const std::function<void(const std::string&)>& aviso,
                                          bool emLinhas = false);

// Plays the exchanges in order: a request gets the answer of the next exchange of the same
// request; once none is left, the last answer it got again. A log without any request (a scale
// that transmits by itself, a driver that does not log its request) gives its answers in turn.
class Reprodutor {
 public:
  explicit Reprodutor(std::vector<TrocaGravada> trocas);
  // The recorded answer to `pedido`; nothing when the log never answered it.
  std::optional<std::string> Responder(std::string_view pedido);
  std::size_t Trocas() const { return trocas_.size(); }

 private:
  std::vector<TrocaGravada> trocas_;
  std::size_t proxima_ = 0;
  std::optional<std::string> ultima_;
  bool semPedidos_ = true;
};

}  // namespace tarvex::simulacao
