// The simulator's line on Windows: a TCP port through Winsock. Every socket signals one event,
// which the thread that reads standard input and the Ctrl-C handler signal too, so the loop
// waits on that event alone and then looks at everything.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come before windows.h.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/simulador/simulador.h"

namespace tarvex::simulacao {
namespace {

[[noreturn]] void FalhaDoWinsock(const std::string& oQue) {
  throw std::runtime_error(oQue + ": erro " + std::to_string(::WSAGetLastError()) + " do Winsock");
}

// What the thread that reads standard input hands over. It is shared, so a thread still
// blocked in its read when the simulator ends never touches freed memory.
struct Entrada {
  std::mutex trava;
  std::string bytes;
  bool fim = false;
  HANDLE aviso = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

  Entrada() {
    if (!aviso) throw std::runtime_error("CreateEvent: erro " + std::to_string(::GetLastError()));
  }
  ~Entrada() { ::CloseHandle(aviso); }
  Entrada(const Entrada&) = delete;
  Entrada& operator=(const Entrada&) = delete;
};

std::atomic<bool> fimPedido{false};
std::atomic<HANDLE> avisoDoFim{nullptr};

BOOL WINAPI AoReceberCtrlC(DWORD) {
  fimPedido = true;
  ::SetEvent(avisoDoFim.load());
  return TRUE;
}

void LerEntradaPadrao(std::shared_ptr<Entrada> entrada) {
  const HANDLE padrao = ::GetStdHandle(STD_INPUT_HANDLE);
  char bloco[1024];
  for (;;) {
    DWORD lidos = 0;
    const bool ok = ::ReadFile(padrao, bloco, sizeof bloco, &lidos, nullptr);
    {
      std::lock_guard trava(entrada->trava);
      if (ok && lidos > 0)
        entrada->bytes.append(bloco, lidos);
      else
        entrada->fim = true;
    }
    ::SetEvent(entrada->aviso);
    if (!ok || lidos == 0) return;
  }
}

}  // namespace

struct Simulador::Plataforma {
  SOCKET ouvinte = INVALID_SOCKET;
  int portaOuvida = 0;
  // The connections by the number the rest of the simulator knows them by; never reused.
  std::map<int, SOCKET> sockets;
  int proximaConexao = 1;
  std::shared_ptr<Entrada> entrada = std::make_shared<Entrada>();

  Plataforma() {
    WSADATA dados;
    if (::WSAStartup(MAKEWORD(2, 2), &dados) != 0)
      throw std::runtime_error("o Winsock não iniciou");
  }
  ~Plataforma() {
    for (const auto& [_, s] : sockets) ::closesocket(s);
    if (ouvinte != INVALID_SOCKET) ::closesocket(ouvinte);
    ::WSACleanup();
  }
  Plataforma(const Plataforma&) = delete;
  Plataforma& operator=(const Plataforma&) = delete;

  void AbrirTcp(int porta);
};

void Simulador::ApagarPlataforma::operator()(Plataforma* plataforma) const {
  delete plataforma;
}

void Simulador::AbrirLinha() {
  if (opcoes_.pseudoTerminal)
    throw std::runtime_error(
        "esta versão para Windows simula a balança só em TCP: use --tcp PORTA e, no "
        "ServiceTarvex, Porta=TCP:127.0.0.1:PORTA");
  plataforma_.reset(new Plataforma);
  plataforma_->AbrirTcp(opcoes_.portaTcp);
}

Simulador::~Simulador() = default;

void Simulador::Plataforma::AbrirTcp(int porta) {
  ouvinte = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (ouvinte == INVALID_SOCKET) FalhaDoWinsock("socket");
  // Windows lets SO_REUSEADDR take a port another program is listening on; this one keeps it.
  BOOL sim = TRUE;
  ::setsockopt(ouvinte, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&sim),
               sizeof sim);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(static_cast<u_short>(porta));
  if (::bind(ouvinte, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(ouvinte, 8) != 0)
    FalhaDoWinsock("porta TCP " + std::to_string(porta));
  int tamanho = sizeof endereco;
  ::getsockname(ouvinte, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  portaOuvida = ntohs(endereco.sin_port);
  // Also makes the socket non-blocking, and so the sockets it accepts.
  if (::WSAEventSelect(ouvinte, entrada->aviso, FD_ACCEPT) != 0) FalhaDoWinsock("WSAEventSelect");
}

std::string Simulador::TextoDaPorta() const {
  return "TCP:127.0.0.1:" + std::to_string(plataforma_->portaOuvida);
}

void Simulador::Aceitar() {
  for (;;) {
    const SOCKET s = ::accept(plataforma_->ouvinte, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    if (::WSAEventSelect(s, plataforma_->entrada->aviso, FD_READ | FD_CLOSE) != 0) {
      ::closesocket(s);
      continue;
    }
    const int conexao = plataforma_->proximaConexao++;
    plataforma_->sockets[conexao] = s;
    conexoes_[conexao];
  }
}

// Reads until nothing is left, so a peer's close that came with its last bytes is seen too.
void Simulador::LerConexao(int conexao) {
  char bloco[4096];
  while (conexoes_.count(conexao)) {
    const int n = ::recv(plataforma_->sockets.at(conexao), bloco, sizeof bloco, 0);
    if (n > 0) {
      ReceberRequisicoes(conexao, std::string(bloco, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) FecharConexao(conexao, false);
    return;
  }
}

void Simulador::FecharConexao(int conexao, bool derrubar) {
  std::erase_if(pendentes_, [conexao](const Resposta& r) { return r.conexao == conexao; });
  std::erase_if(pedacos_, [conexao](const Pedaco& p) { return p.conexao == conexao; });
  conexoes_.erase(conexao);
  auto socket = plataforma_->sockets.find(conexao);
  if (socket == plataforma_->sockets.end()) return;
  if (derrubar) {
    linger semEspera{1, 0};
    ::setsockopt(socket->second, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&semEspera),
                 sizeof semEspera);
  }
  ::closesocket(socket->second);
  plataforma_->sockets.erase(socket);
}

void Simulador::EnviarPara(int conexao, const std::string& bytes) {
  auto socket = plataforma_->sockets.find(conexao);
  if (socket == plataforma_->sockets.end()) return;
  const int n = ::send(socket->second, bytes.data(), static_cast<int>(bytes.size()), 0);
  // A line that nobody reads fills up: its frames are dropped like a real scale's.
  if (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) FecharConexao(conexao, false);
}

bool Simulador::LerEntrada() {
  bool fim;
  {
    Entrada& entrada = *plataforma_->entrada;
    std::lock_guard trava(entrada.trava);
    entrada_ += entrada.bytes;
    entrada.bytes.clear();
    fim = entrada.fim;
  }
  ExecutarLinhasDaEntrada();
  return !fim;
}

void Simulador::PrepararEspera() {
  // The lines on standard output end in "\n" alone, as on Linux.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  avisoDoFim = plataforma_->entrada->aviso;
  ::SetConsoleCtrlHandler(AoReceberCtrlC, TRUE);
  // Blocked in its read until a line comes; left behind when the simulator ends first.
  std::thread(LerEntradaPadrao, plataforma_->entrada).detach();
}

bool Simulador::Esperar(long long us) {
  if (fimPedido) return false;
  const HANDLE aviso = plataforma_->entrada->aviso;
  // Rounded up, so a frame due in less than a millisecond is not waited for in a spin.
  const DWORD ms = us < 0 ? INFINITE : static_cast<DWORD>((us + 999) / 1000);
  ::WaitForSingleObject(aviso, ms);
  // Reset before looking, so whatever arrives while looking signals it again.
  ::ResetEvent(aviso);
  // Standard input ending is the end of the simulator.
  if (!LerEntrada()) encerrar_ = true;
  Aceitar();
  std::vector<int> abertas;
  for (const auto& [conexao, _] : conexoes_) abertas.push_back(conexao);
  for (int conexao : abertas) LerConexao(conexao);
  return true;
}

}  // namespace tarvex::simulacao
