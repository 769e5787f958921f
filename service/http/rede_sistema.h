#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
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

// How far the peer has got with what was sent on a connection.
struct EnvioAoPar {
  // Bytes the peer has acknowledged since the connection began.
  std::uint64_t confirmados = 0;
  // Bytes still in the system's queue: not yet sent, or sent and not acknowledged.
  std::uint64_t pendentes = 0;
};
// Nothing where the system does not tell.
std::optional<EnvioAoPar> EnvioDoSocket(boost::asio::ip::tcp::socket::native_handle_type socket);

// TCP keepalive on a long-lived connection: a peer that vanished without a word (a cable pulled,
// a machine turned off) is found after `ocioso` of silence and a few probes.
void LigarKeepAlive(boost::asio::ip::tcp::socket::native_handle_type socket,
                    std::chrono::seconds ocioso);

// On a socket that is ready to read: whether the peer has closed it (or it failed), rather than
// sent more. Reads nothing.
bool ClienteSaiu(boost::asio::ip::tcp::socket::native_handle_type socket);

// How many files (sockets among them) the process may hold open.
std::uint64_t LimiteDeArquivosDoProcesso();

}  // namespace tarvex
