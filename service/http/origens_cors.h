#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// Whether a body was sent by a page of another origin without the browser asking first: one
// that names an Origin other than the service's own address and does not say it is JSON (a form
// posts text/plain, urlencoded or multipart with no preflight, whatever the CORS answers say
// afterwards). `tipo` is the request's Content-Type; a client that is not a browser sends no
// Origin and is not concerned.
bool CorpoDeOutraOrigemSemPermissao(std::optional<std::string_view> origem, std::string_view host,
                                    bool tls, std::string_view tipo);

// Which web pages a browser may call the API from. With no origin listed every answer carries the
// open CORS headers, as callers of the API have always had them. With a list, only those origins
// (and the API's own pages) are answered CORS, each with its own origin echoed and credentials
// allowed; a request from another page is refused, preflight or not, since a browser sends a
// simple POST without asking first. The API's own pages count as its own only where they are
// reached by an address: under a name, theirs must be listed too.
class PoliticaCors {
 public:
  // `origens`: origins separated by blanks or commas; empty: every origin.
  explicit PoliticaCors(std::string_view origens = {});

  struct Avaliacao {
    bool recusada = false;
    // The header lines to add to the answer, each ended by CRLF.
    std::string cabecalhos;
  };

  // `origem`: the request's Origin header, nothing when it sent none; `host`: its Host header;
  // `tls`: the API is served over HTTPS.
  Avaliacao Avaliar(std::optional<std::string_view> origem, std::string_view host, bool tls) const;
  bool Aberta() const { return origens_.empty(); }

  // The headers every answer carries when no origin is listed.
  static const std::string& CabecalhosAbertos();

 private:
  std::vector<std::string> origens_;
};

}  // namespace tarvex
