/*
 * Lists the serial and USB printer ports of a Linux system as port texts. ListarPortasSeriais
 * walks the sys root, keeps names whose trailing number is below the limit and that have a device
 * entry, and keeps only those whose node under the dev root opens and takes an exclusive lock.
 * PortasSeriaisDoSistema applies it to the real roots; PortasUSBDoSistema lists the lp entries
 * under /dev/usb.
 */
#include "scale/device/descoberta.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tarvex {
namespace {

// The number at the end of a device name ("ttyUSB12" gives 12); -1 when it has none.
int NumeroDoFim(const std::string& nome) {
  std::size_t i = nome.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(nome[i - 1]))) --i;
  // No trailing digits, or more than six, gives -1; six digits at most keep std::stoi within int
  // range.
  if (i == nome.size() || nome.size() - i > 6) return -1;
  return std::stoi(nome.substr(i));
}

bool PodeAbrir(const std::string& caminho) {
  // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps the open
  // from waiting on the line.
  int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The non-blocking exclusive lock fails when another process holds a lock on the node, so a port
  // in use is left out; closing releases the lock again.
  bool livre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return livre;
}

}  // namespace

std::vector<std::string> ListarPortasSeriais(const std::string& raizSys, const std::string& raizDev,
                                             int ultimaPorta) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, int>> achadas;
  std::error_code erro;
  // A missing root sets erro and yields no entries, so the result is empty instead of an
  // exception.
  for (const auto& entrada : fs::directory_iterator(raizSys, erro)) {
    std::string nome = entrada.path().filename().string();
    int numero = NumeroDoFim(nome);
    if (numero < 0 || numero >= ultimaPorta) continue;
    if (!fs::exists(entrada.path() / "device", erro)) continue;
    std::string caminho = raizDev + "/" + nome;
    if (PodeAbrir(caminho))
      achadas.emplace_back(nome.substr(0, nome.size() - std::to_string(numero).size()), numero);
  }
  // Sorting on (prefix, number) puts ttyS2 before ttyS10, which a plain name sort would not.
  std::sort(achadas.begin(), achadas.end());
  std::vector<std::string> portas;
  for (const auto& [prefixo, numero] : achadas)
    portas.push_back(raizDev + "/" + prefixo + std::to_string(numero));
  return portas;
}

std::vector<std::string> PortasSeriaisDoSistema(int ultimaPorta) {
  return ListarPortasSeriais("/sys/class/tty", "/dev", ultimaPorta);
}

std::vector<std::string> PortasUSBDoSistema() {
  std::error_code erro;
  std::vector<std::string> nomes;
  for (const auto& entrada : std::filesystem::directory_iterator("/dev/usb", erro)) {
    std::string nome = entrada.path().filename().string();
    if (nome.rfind("lp", 0) == 0) nomes.push_back(nome);
  }
  std::sort(nomes.begin(), nomes.end());
  std::vector<std::string> portas;
  for (const auto& nome : nomes) portas.push_back("USB:" + nome);
  return portas;
}

}  // namespace tarvex
