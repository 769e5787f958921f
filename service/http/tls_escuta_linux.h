#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>

// The HTTPS side of the listener, on OpenSSL.
namespace tarvex {

struct ConfiguracaoEscuta;

namespace ssl = boost::asio::ssl;
using FluxoTls = ssl::stream<boost::asio::ip::tcp::socket>;

// The server's side of TLS when the settings name a certificate and its key, else nothing.
// Throws ErroEscuta when they cannot be used.
std::optional<ssl::context> ContextoTlsDaEscuta(const ConfiguracaoEscuta& configuracao);

}  // namespace tarvex
