// The process's figures from /proc, as the kernel keeps them.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "service/nucleo/metricas_processo.h"

namespace tarvex {

namespace {

std::string LerTudo(const char* caminho) {
  std::ifstream arquivo(caminho);
  return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

// The moment the system started, in seconds since the epoch ("btime" of /proc/stat).
std::optional<double> InicioDoSistema() {
  std::istringstream stat(LerTudo("/proc/stat"));
  std::string nome;
  double valor = 0;
  while (stat >> nome) {
    if (nome == "btime" && stat >> valor) return valor;
    stat.ignore(4096, '\n');
  }
  return std::nullopt;
}

std::uint64_t ArquivosAbertos() {
  std::error_code erro;
  std::uint64_t quantos = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", erro), fim; !erro && it != fim;
       it.increment(erro))
    ++quantos;
  // The listing's own descriptor is not the service's.
  return quantos > 0 ? quantos - 1 : 0;
}

}  // namespace

std::optional<FigurasProcesso> FigurasDoProcesso() {
  const std::string stat = LerTudo("/proc/self/stat");
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  const auto fimDoNome = stat.rfind(')');
  const auto inicioSistema = InicioDoSistema();
  const long porSegundo = ::sysconf(_SC_CLK_TCK);
  const long pagina = ::sysconf(_SC_PAGESIZE);
  if (fimDoNome == std::string::npos || !inicioSistema || porSegundo <= 0 || pagina <= 0)
    return std::nullopt;
  std::istringstream campos(stat.substr(fimDoNome + 1));
  // Fields 3 to 24 of proc(5): state, ..., utime (14), stime (15), ..., starttime (22),
  // vsize (23), rss (24).
  std::string campo[22];
  for (auto& c : campo)
    if (!(campos >> c)) return std::nullopt;
  try {
    FigurasProcesso figuras;
    const double ticks = static_cast<double>(porSegundo);
    figuras.cpuSegundos =
        static_cast<double>(std::stoull(campo[11]) + std::stoull(campo[12])) / ticks;
    figuras.inicioSegundos = *inicioSistema + static_cast<double>(std::stoull(campo[19])) / ticks;
    figuras.memoriaVirtualBytes = std::stoull(campo[20]);
    figuras.memoriaResidenteBytes = std::stoull(campo[21]) * static_cast<std::uint64_t>(pagina);
    figuras.arquivosAbertos = ArquivosAbertos();
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0) figuras.maximoArquivos = limite.rlim_cur;
    return figuras;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tarvex
