#pragma once

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <optional>
#include <utility>

// This build has no TLS library, so it has no HTTPS: ContextoTlsDaEscuta refuses every listen
// that names a certificate or a key, and no connection ever reaches the types below. They are
// here so the one listener serves both systems unchanged.
namespace tarvex {

struct ConfiguracaoEscuta;
namespace ssl {

struct context {};

struct stream_base {
  enum handshake_type { client, server };
};

class stream : public boost::asio::ip::tcp::socket {
 public:
  stream(boost::asio::ip::tcp::socket socket, context&)
      : boost::asio::ip::tcp::socket(std::move(socket)) {}
  boost::asio::ip::tcp::socket& next_layer() { return *this; }

  template <class Tratador>
  void async_handshake(stream_base::handshake_type, Tratador&& tratador) {
    Recusar(std::forward<Tratador>(tratador));
  }
  template <class Tratador>
  void async_shutdown(Tratador&& tratador) {
    Recusar(std::forward<Tratador>(tratador));
  }

 private:
  template <class Tratador>
  void Recusar(Tratador&& tratador) {
    boost::asio::post(get_executor(), [t = std::forward<Tratador>(tratador)]() mutable {
      t(boost::system::error_code(boost::asio::error::operation_not_supported));
    });
  }
};

inline void teardown(boost::beast::role_type papel, stream& fluxo,
                     boost::system::error_code& erro) {
  boost::beast::websocket::teardown(papel, fluxo.next_layer(), erro);
}

template <class Tratador>
void async_teardown(boost::beast::role_type papel, stream& fluxo, Tratador&& tratador) {
  boost::beast::websocket::async_teardown(papel, fluxo.next_layer(),
                                          std::forward<Tratador>(tratador));
}

}  // namespace ssl

using FluxoTls = ssl::stream;

// Nothing when the settings name neither a certificate nor a key; otherwise ErroEscuta, so the
// service ends rather than listen in plain HTTP where HTTPS was asked for.
std::optional<ssl::context> ContextoTlsDaEscuta(const ConfiguracaoEscuta& configuracao);

}  // namespace tarvex
