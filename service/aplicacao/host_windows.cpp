#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/texto_windows.h"
#include "service/aplicacao/host.h"

namespace tarvex {
namespace {

const wchar_t* const kNomeServicoW = L"TarvexService";
constexpr DWORD kDicaDeEspera = 5000;

std::string TextoDoErro(DWORD erro) {
  wchar_t* texto = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, erro, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::string resultado = "erro " + std::to_string(erro);
  if (n > 0 && texto) {
    std::wstring largo(texto, n);
    while (!largo.empty() &&
           (largo.back() == L'\n' || largo.back() == L'\r' || largo.back() == L' '))
      largo.pop_back();
    resultado += " (" + Estreito(largo) + ")";
  }
  if (texto) ::LocalFree(texto);
  return resultado;
}

void Dizer(const OpcoesHost& opcoes, const std::string& texto, bool erro) {
  if (opcoes.silencioso) return;
  std::fprintf(erro ? stderr : stdout, "%s\n", texto.c_str());
}

struct FecharServico {
  void operator()(SC_HANDLE h) const { ::CloseServiceHandle(h); }
};
using AlcaServico = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, FecharServico>;

std::wstring LinhaDeComando(const OpcoesHost& opcoes) {
  std::wstring linha = L"\"" + std::filesystem::path(opcoes.executavel).wstring() + L"\"";
  if (!opcoes.pasta.empty()) linha += L" --dir \"" + Largo(opcoes.pasta) + L"\"";
  return linha;
}

// Run right after the registration: the description under the service's key, then the start.
// A key that cannot be opened is skipped; a start that fails fails the install.
void ServiceAfterInstall(SC_HANDLE gerenciador) {
  HKEY chave = nullptr;
  if (::RegOpenKeyExW(
          HKEY_LOCAL_MACHINE,
          (std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\") + kNomeServicoW).c_str(), 0,
          KEY_READ | KEY_WRITE, &chave) == ERROR_SUCCESS) {
    const std::wstring descricao = Largo(kDescricaoProduto);
    ::RegSetValueExW(chave, L"Description", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(descricao.c_str()),
                     static_cast<DWORD>((descricao.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(chave);
  }
  AlcaServico servico(::OpenServiceW(gerenciador, kNomeServicoW, SERVICE_START));
  if (!servico) throw std::runtime_error(TextoDoErro(::GetLastError()));
  // While the control manager starts the machine's services its database stays locked; a start
  // asked meanwhile is tried again for a while rather than failed.
  for (int tentativa = 0;; ++tentativa) {
    if (::StartServiceW(servico.get(), 0, nullptr)) break;
    const DWORD erro = ::GetLastError();
    if (erro != ERROR_SERVICE_DATABASE_LOCKED || tentativa >= 120)
      throw std::runtime_error(TextoDoErro(erro));
    ::Sleep(250);
  }
}

// The control manager calls ServiceMain and AoControlar with no pointer of ours, and runs one
// service per process: what they share with ExecutarServico is this file's.
ServicoTarvex* servicoDoHost = nullptr;

// What the control manager asked and the service's thread has not yet handled.
std::mutex mutexPedidos;
std::condition_variable haPedido;
std::deque<DWORD> pedidos;
SERVICE_STATUS_HANDLE alcaStatus = nullptr;
SERVICE_STATUS status{};

void Informar(DWORD estado, DWORD codigoDeSaida = NO_ERROR) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = estado;
  status.dwControlsAccepted =
      estado == SERVICE_START_PENDING || estado == SERVICE_STOP_PENDING || estado == SERVICE_STOPPED
          ? 0
          : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PAUSE_CONTINUE;
  status.dwWin32ExitCode = codigoDeSaida == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = codigoDeSaida;
  status.dwWaitHint =
      estado == SERVICE_START_PENDING || estado == SERVICE_STOP_PENDING ? kDicaDeEspera : 0;
  status.dwCheckPoint = estado == SERVICE_START_PENDING || estado == SERVICE_STOP_PENDING
                            ? status.dwCheckPoint + 1
                            : 0;
  if (alcaStatus) ::SetServiceStatus(alcaStatus, &status);
}

// On the control manager's dispatcher thread: hands the request to the service's thread.
DWORD WINAPI AoControlar(DWORD codigo, DWORD, void*, void*) {
  switch (codigo) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: {
      std::lock_guard trava(mutexPedidos);
      pedidos.push_back(codigo == SERVICE_CONTROL_SHUTDOWN ? SERVICE_CONTROL_STOP : codigo);
      haPedido.notify_one();
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

DWORD ProximoPedido() {
  std::unique_lock trava(mutexPedidos);
  haPedido.wait(trava, [] { return !pedidos.empty(); });
  const DWORD codigo = pedidos.front();
  pedidos.pop_front();
  return codigo;
}

// The service's thread: the start, then each request as it comes, until a stop succeeds. A
// request wakes it at once, so a stop is acted on well within a second.
void WINAPI ServiceMain(DWORD, wchar_t**) {
  alcaStatus = ::RegisterServiceCtrlHandlerExW(kNomeServicoW, AoControlar, nullptr);
  if (!alcaStatus) return;
  Informar(SERVICE_START_PENDING);
  ServicoTarvex& servico = *servicoDoHost;
  if (!ServiceStart(servico)) {
    Informar(SERVICE_STOPPED, 1);
    return;
  }
  Informar(SERVICE_RUNNING);
  for (;;) {
    switch (ProximoPedido()) {
      case SERVICE_CONTROL_STOP:
        Informar(SERVICE_STOP_PENDING);
        if (ServiceStop(servico)) {
          Informar(SERVICE_STOPPED);
          return;
        }
        Informar(SERVICE_RUNNING);
        break;
      case SERVICE_CONTROL_PAUSE:
        ServicePause(servico);
        Informar(SERVICE_PAUSED);
        break;
      case SERVICE_CONTROL_CONTINUE:
        ServiceContinue(servico);
        Informar(SERVICE_RUNNING);
        break;
    }
  }
}

// Ctrl-C, Ctrl-Break and the console's close ask the foreground service to stop.
BOOL WINAPI AoSinalDoConsole(DWORD) {
  std::lock_guard trava(mutexPedidos);
  pedidos.push_back(SERVICE_CONTROL_STOP);
  haPedido.notify_one();
  return TRUE;
}

int ExecutarEmPrimeiroPlano(ServicoTarvex& servico) {
  ::SetConsoleCtrlHandler(AoSinalDoConsole, TRUE);
  if (!ServiceStart(servico)) return 1;
  for (;;) {
    if (ProximoPedido() == SERVICE_CONTROL_STOP && ServiceStop(servico)) return 0;
  }
}

}  // namespace

int InstalarServico(const OpcoesHost& opcoes) {
  AlcaServico gerenciador(
      ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!gerenciador) {
    Dizer(opcoes,
          "Não foi possível instalar: o gerenciador de serviços não pôde ser aberto: " +
              TextoDoErro(::GetLastError()) + " (execute como administrador).",
          true);
    return 1;
  }
  const std::wstring linha = LinhaDeComando(opcoes);
  AlcaServico servico(::CreateServiceW(gerenciador.get(), kNomeServicoW, kNomeServicoW,
                                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, linha.c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!servico) {
    const DWORD erro = ::GetLastError();
    Dizer(opcoes,
          erro == ERROR_SERVICE_EXISTS
              ? std::string("Não foi possível instalar: o serviço TarvexService já está instalado.")
              : "Não foi possível instalar o serviço TarvexService: " + TextoDoErro(erro),
          true);
    return 1;
  }
  servico.reset();
  try {
    ServiceAfterInstall(gerenciador.get());
  } catch (const std::exception& erro) {
    Dizer(opcoes, std::string("O serviço foi instalado, mas não pôde ser iniciado: ") + erro.what(),
          true);
    return 1;
  }
  Dizer(opcoes, "Serviço TarvexService instalado e iniciado.", false);
  return 0;
}

int DesinstalarServico(const OpcoesHost& opcoes) {
  AlcaServico gerenciador(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!gerenciador) {
    Dizer(opcoes,
          "Não foi possível desinstalar: o gerenciador de serviços não pôde ser aberto: " +
              TextoDoErro(::GetLastError()) + " (execute como administrador).",
          true);
    return 1;
  }
  AlcaServico servico(::OpenServiceW(gerenciador.get(), kNomeServicoW,
                                     SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!servico) {
    const DWORD erro = ::GetLastError();
    Dizer(opcoes,
          erro == ERROR_SERVICE_DOES_NOT_EXIST
              ? std::string("O serviço TarvexService não está instalado.")
              : "Não foi possível desinstalar: " + TextoDoErro(erro),
          true);
    return 1;
  }
  SERVICE_STATUS estado{};
  if (::ControlService(servico.get(), SERVICE_CONTROL_STOP, &estado)) {
    // The stop of the scale and the listener may take a few seconds.
    for (int i = 0; i < 300 && estado.dwCurrentState != SERVICE_STOPPED; ++i) {
      ::Sleep(100);
      if (!::QueryServiceStatus(servico.get(), &estado)) break;
    }
  }
  if (!::DeleteService(servico.get())) {
    Dizer(opcoes,
          "Não foi possível remover o serviço TarvexService: " + TextoDoErro(::GetLastError()),
          true);
    return 1;
  }
  Dizer(opcoes, "Serviço TarvexService removido.", false);
  return 0;
}

const AjudaDoSistema kAjudaDoSistema{
    "ServiceTarvex.exe",
    "registra o serviço TarvexService do Windows e o inicia",
    "para e remove o serviço TarvexService",
    "Iniciado pelo gerenciador de serviços, atende a parar, pausar e continuar.\n"
    "Executado num console, o serviço corre em primeiro plano até Ctrl-C.",
};

// Not _Exit: Windows runs the libraries' detach code after ending the other threads, and under
// Wine that took 10 s and at times never ended.
void EncerrarProcessoJa(int codigo) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(codigo));
  std::_Exit(codigo);
}

bool AbrirNoNavegador(const std::string& endereco) {
  const auto resultado = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", Largo(endereco).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are the call's error codes.
  if (resultado > 32) return true;
  std::fprintf(stderr, "ServiceTarvex: o navegador não pôde ser aberto em %s\n", endereco.c_str());
  return false;
}

void PrepararProcesso() {
  // Texts to the console are UTF-8, as the logs are.
  ::SetConsoleOutputCP(CP_UTF8);
}

// Under the control manager the dispatcher runs ServiceMain; started from a console there is
// no control manager to connect to, and the service runs in the foreground.
int ExecutarServico(ServicoTarvex& servico) {
  servicoDoHost = &servico;
  wchar_t nome[] = L"TarvexService";
  SERVICE_TABLE_ENTRYW tabela[] = {{nome, ServiceMain}, {nullptr, nullptr}};
  if (::StartServiceCtrlDispatcherW(tabela)) return status.dwServiceSpecificExitCode;
  if (::GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
    return ExecutarEmPrimeiroPlano(servico);
  std::fprintf(stderr, "ServiceTarvex: %s\n", TextoDoErro(::GetLastError()).c_str());
  return 1;
}

}  // namespace tarvex
