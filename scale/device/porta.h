#pragma once

#include <string>
#include <string_view>

// The grammar of port texts: what kind of port a text names, and where it leads on this system.
namespace tarvex {

// The ordinals are the channel's own; values are only ever appended.
enum class TTvxDeviceType {
  dtNenhum = 0,
  dtFile,
  dtSerial,
  dtParallel,
  dtTCP,
  dtRawPrinter,
  dtHook,
  dtUSB,
  dtBlueTooth
};

// A port text as the channel keeps it: trimmed, and upper-cased when it names a COM or LPT port.
std::string PortaGuardada(std::string_view texto);
// Whether the text names the null port ("NULL...", any case).
bool PortaNula(std::string_view porta);

// The port kind that a port text names (the text as stored, see TTvxDevice::Porta).
TTvxDeviceType TipoDaPorta(std::string_view porta);

// Whether the text names a serial device ("/dev/ttyUSB0", "/dev/serial/by-id/...", "COM3") or a
// TCP address ("TCP:host" or "TCP:host:port"), each in its plain form: the kinds of port that
// lead only to a device or a peer, never to a file or a printer.
bool PortaSerialOuTcp(std::string_view porta);

// The file a file port writes to: the text without its "FILE:" prefix (any case).
std::string CaminhoDoArquivo(std::string_view porta);

// A TCP port text split into host and port ("TCP:host" alone means port 9100).
struct EnderecoTCP {
  std::string host;
  std::string porta;
};
EnderecoTCP LerEnderecoTCP(std::string_view porta);

// The n of "COMn" or "\\.\COMn" with the prefix "COM" (of "LPTn" with "LPT"); 0 when the text
// is not such a port.
int NumeroDaPorta(std::string_view porta, std::string_view prefixo);

// The file that a port text opens on this system; empty when the text names none. On Linux
// "/dev/..." as is, "COMn" is /dev/ttyS(n-1), "LPTn" is /dev/lp(n-1), "USB:name" is
// /dev/usb/name. On Windows "COMn" is itself, or \\.\COMn from COM10 on, and "LPTn" itself.
std::string CaminhoDoDispositivo(std::string_view porta);

}  // namespace tarvex
