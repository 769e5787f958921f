#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

// What the listener asks of the system's sockets and files, which differs between the systems.
namespace tarvex {

// The bytes of `a` then `b` that the socket takes at once, without waiting; nothing when the
// socket failed. 0 leaves the whole send to the event loop.
std::optional<std::size_t> EnviarJuntosSemEsperar(
    boost::asio::ip::tcp::socket::native_handle_type socket, std::string_view a,
    std::string_view b);

// How many files (sockets among them) the process may hold open.
std::uint64_t LimiteDeArquivosDoProcesso();

}  // namespace tarvex
