/*
 * Parses port texts: which kind of device a text names, whether it is a plain serial or TCP port,
 * how it is stored, and its parts for TCP and file ports. Prefix tests run on an upper-cased copy
 * so "com3" and "COM3" match alike, while /dev paths are compared as written. NumeroApos is the
 * shared COMn and LPTn number rule, used by PortaSerialOuTcp and NumeroDaPorta.
 */
#include "scale/device/porta.h"

#include <algorithm>

#include "base/conversoes.h"

namespace tarvex {
namespace {

bool ComecaCom(std::string_view texto, std::string_view inicio) {
  // substr clamps to the text's size, so a text shorter than the prefix compares unequal instead
  // of throwing.
  return texto.substr(0, inicio.size()) == inicio;
}

bool TerminaCom(std::string_view texto, std::string_view fim) {
  return texto.size() >= fim.size() && texto.substr(texto.size() - fim.size()) == fim;
}

// The number after a prefix such as "COM" ("COM3" gives 3); 0 when there is none.
int NumeroApos(std::string_view texto, std::string_view prefixo) {
  // Only the text is upper-cased, so the prefix matches regardless of case only when passed in
  // upper case, as every caller here does.
  if (!ComecaCom(Maiusculas(texto), prefixo)) return 0;
  auto numero = LerInteiro(texto.substr(prefixo.size()));
  // Digits only and above zero: "COM3" gives 3, while "COM0", "COM3x" and "COM+3" give 0.
  return numero && *numero > 0 &&
                 texto.substr(prefixo.size()).find_first_not_of("0123456789") ==
                     std::string_view::npos
             ? *numero
             : 0;
}

bool SoCom(std::string_view texto, std::string_view permitidos) {
  return !texto.empty() && texto.find_first_not_of(permitidos) == std::string_view::npos;
}

constexpr std::string_view kLetras = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigitos = "0123456789";

// "/dev/tty" followed by letters and then digits: ttyS0, ttyUSB0, ttyACM0, ttyAMA0. Neither a
// bare "/dev/tty" nor a console (tty1) nor any other device.
bool DispositivoTty(std::string_view porta) {
  if (!ComecaCom(porta, "/dev/tty")) return false;
  std::string_view nome = porta.substr(8);
  std::size_t fimLetras = nome.find_first_not_of(kLetras);
  // Digits straight after "tty" (a console such as tty1) or nothing at all reject the text.
  if (fimLetras == 0 || nome.empty()) return false;
  return fimLetras == std::string_view::npos || SoCom(nome.substr(fimLetras), kDigitos);
}

// The stable names udev gives serial adapters; one name, no way up the tree.
bool NomeSerialEstavel(std::string_view porta) {
  for (std::string_view pasta : {"/dev/serial/by-id/", "/dev/serial/by-path/"}) {
    if (!ComecaCom(porta, pasta)) continue;
    std::string_view nome = porta.substr(pasta.size());
    // The allowed set has no slash, so the name is a single component; SoCom fails on an empty
    // name before front() is reached, and a leading dot rules out "." and "..".
    return SoCom(nome, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.:+-") &&
           nome.front() != '.';
  }
  return false;
}

bool EnderecoTcpValido(std::string_view porta) {
  // substr clamps, so a text shorter than four characters just fails the compare.
  if (Maiusculas(porta.substr(0, 4)) != "TCP:") return false;
  std::string_view resto = porta.substr(4);
  std::size_t doisPontos = resto.find(':');
  std::string_view host = resto.substr(0, doisPontos);
  // SoCom rejects an empty host, so "TCP:" and "TCP::9100" fail.
  if (!SoCom(host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_"))
    return false;
  if (doisPontos == std::string_view::npos) return true;
  std::string_view numero = resto.substr(doisPontos + 1);
  // At most five digits keep LerInteiro within range before the 1 to 65535 check.
  if (!SoCom(numero, kDigitos) || numero.size() > 5) return false;
  auto valor = LerInteiro(numero);
  return valor && *valor >= 1 && *valor <= 65535;
}

}  // namespace

bool PortaSerialOuTcp(std::string_view porta) {
  return DispositivoTty(porta) || NomeSerialEstavel(porta) || NumeroApos(porta, "COM") > 0 ||
         EnderecoTcpValido(porta);
}

std::string PortaGuardada(std::string_view texto) {
  std::string porta = Aparar(texto);
  std::string inicio = Maiusculas(porta.substr(0, 3));
  // Only COM and LPT texts are upper-cased; /dev paths keep their case since Linux file names are
  // case-sensitive.
  if (inicio == "COM" || inicio == "LPT") porta = Maiusculas(porta);
  return porta;
}

bool PortaNula(std::string_view porta) {
  return ComecaCom(Maiusculas(porta), "NULL");
}

// Order decides overlaps: "/dev/" is serial before anything else, and ".TXT" or "FILE:" are tested
// before LPT and COM, so "COM1.TXT" is a file.
TTvxDeviceType TipoDaPorta(std::string_view porta) {
  if (ComecaCom(porta, "/dev/")) return TTvxDeviceType::dtSerial;
  std::string p = Maiusculas(porta);
  if (p == "*") return TTvxDeviceType::dtRawPrinter;
  if (ComecaCom(p, "NULL")) return TTvxDeviceType::dtNenhum;
  if (ComecaCom(p, "TCP:")) return TTvxDeviceType::dtTCP;
  if (ComecaCom(p, "RAW:")) return TTvxDeviceType::dtRawPrinter;
  if (ComecaCom(p, "BTH:")) return TTvxDeviceType::dtBlueTooth;
  if (TerminaCom(p, ".TXT") || ComecaCom(p, "FILE:")) return TTvxDeviceType::dtFile;
  if (ComecaCom(p, "LPT")) return TTvxDeviceType::dtParallel;
  if (ComecaCom(p, "COM") || ComecaCom(porta, "\\\\.\\")) return TTvxDeviceType::dtSerial;
  if (ComecaCom(p, "DLL")) return TTvxDeviceType::dtHook;
  if (ComecaCom(p, "USB") || Minusculas(porta.substr(0, 7)) == "\\\\?\\usb")
    return TTvxDeviceType::dtUSB;
  // No printer names are known to the system here, so the printer rule never matches.
  if (porta.find('\\') != std::string_view::npos) return TTvxDeviceType::dtFile;
  return TTvxDeviceType::dtNenhum;
}

std::string CaminhoDoArquivo(std::string_view porta) {
  // The "FILE:" prefix is matched in any case and removed; any other text is the path as it
  // stands.
  return std::string(ComecaCom(Maiusculas(porta.substr(0, 5)), "FILE:") ? porta.substr(5) : porta);
}

EnderecoTCP LerEnderecoTCP(std::string_view porta) {
  // min keeps substr in range for short texts; the four characters skipped are assumed to be
  // "TCP:" without being checked.
  std::string_view resto = porta.substr(std::min<std::size_t>(4, porta.size()));
  // Without a colon the whole rest is the host and the port stays 9100; "TCP:host:" also keeps
  // 9100 because an empty number is ignored.
  EnderecoTCP endereco{std::string(resto), "9100"};
  std::size_t doisPontos = resto.find(':');
  if (doisPontos != std::string_view::npos) {
    endereco.host = std::string(resto.substr(0, doisPontos));
    // At most five characters follow the colon, so "TCP:h:123456" gives port "12345".
    std::string numero(resto.substr(doisPontos + 1, 5));
    if (!numero.empty()) endereco.porta = numero;
  }
  return endereco;
}

int NumeroDaPorta(std::string_view porta, std::string_view prefixo) {
  // A four-character "\\.\" prefix is stripped first, so "\\.\COM12" gives 12.
  return NumeroApos(ComecaCom(porta, "\\\\.\\") ? porta.substr(4) : porta, prefixo);
}

}  // namespace tarvex
