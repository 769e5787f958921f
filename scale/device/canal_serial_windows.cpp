/*
 * Opens serial and character ports through the Win32 communications API. AbrirExclusivo opens the
 * device with no sharing and maps open errors to not-found or in-use messages. CanalComunicacao
 * owns the handle. AbrirCanalSerial fills a DCB through Configurar and always leaves the warning
 * empty, while AbrirCanalCaractere keeps the driver's current settings. Each Enviar and Receber
 * first sets the port time-outs, so one call's read limit never carries into the next.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "scale/device/canais.h"

namespace tarvex {
namespace {

// Each write gets this total time-out. A write that times out with nothing sent makes Enviar
// throw.
constexpr DWORD kLimiteDeEscritaMs = 2000;

std::string TextoDoErro(DWORD erro) {
  return "erro " + std::to_string(erro) + " do sistema";
}

BYTE Paridade(TTvxSerialParity paridade) {
  switch (paridade) {
    case TTvxSerialParity::pOdd:
      return ODDPARITY;
    case TTvxSerialParity::pEven:
      return EVENPARITY;
    case TTvxSerialParity::pMark:
      return MARKPARITY;
    case TTvxSerialParity::pSpace:
      return SPACEPARITY;
    case TTvxSerialParity::pNone:
      break;
  }
  return NOPARITY;
}

BYTE BitsDeParada(TTvxSerialStop parada) {
  switch (parada) {
    case TTvxSerialStop::s1eMeio:
      return ONE5STOPBITS;
    case TTvxSerialStop::s2:
      return TWOSTOPBITS;
    case TTvxSerialStop::s1:
      break;
  }
  return ONESTOPBIT;
}

// A port of the Win32 communications API. A read waits in the driver for its first byte up to
// its limit and then takes what is there, so it never spins.
class CanalComunicacao : public CanalDispositivo {
 public:
  CanalComunicacao(HANDLE porta, std::string nome) : porta_(porta), nome_(std::move(nome)) {}
  ~CanalComunicacao() override { ::CloseHandle(porta_); }
  CanalComunicacao(const CanalComunicacao&) = delete;
  CanalComunicacao& operator=(const CanalComunicacao&) = delete;

  void Configurar(const TTvxDevice& config) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(porta_, &dcb)) Falhar("Erro ao abrir a porta " + nome_);
    dcb.BaudRate = static_cast<DWORD>(config.Baud());
    // The data size is passed as given, with no mapping of other values to 8 as on POSIX.
    dcb.ByteSize = static_cast<BYTE>(config.Data());
    dcb.Parity = Paridade(config.Parity());
    dcb.fParity = config.Parity() != TTvxSerialParity::pNone;
    dcb.StopBits = BitsDeParada(config.Stop());
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = config.HardFlow();
    // With hardware flow the driver drives RTS. Otherwise RTS is held raised only for the RTS/CTS
    // handshake and lowered in every other case.
    dcb.fRtsControl = config.HardFlow()                                ? RTS_CONTROL_HANDSHAKE
                      : config.HandShake() == TTvxHandShake::hsRTS_CTS ? RTS_CONTROL_ENABLE
                                                                       : RTS_CONTROL_DISABLE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl =
        config.HandShake() == TTvxHandShake::hsDTR_DSR ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fOutX = dcb.fInX = config.SoftFlow();
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    // Error replacement, null stripping and abort-on-error are off, so received bytes arrive
    // unchanged and a line error does not halt later reads and writes.
    dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = FALSE;
    // Both buffers are purged after configuration, so bytes received under the old settings are
    // never read.
    if (!::SetCommState(porta_, &dcb)) Falhar("Erro ao configurar a porta " + nome_);
    ::PurgeComm(porta_, PURGE_RXCLEAR | PURGE_TXCLEAR);
  }

  void Enviar(std::string_view bytes) override {
    // A read limit of 0 here only resets the read time-outs, while each write gets up to 2000 ms.
    DefinirLimites(0, kLimiteDeEscritaMs);
    while (!bytes.empty()) {
      DWORD escritos = 0;
      if (!::WriteFile(porta_, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr))
        Falhar("Erro ao enviar dados para a porta: " + nome_);
      // A successful write of zero bytes means the write time-out passed with nothing sent.
      // Throwing keeps the loop from spinning.
      if (escritos == 0) throw ErroDispositivo("Erro ao enviar dados para a porta: " + nome_);
      bytes.remove_prefix(escritos);
    }
  }

  std::string Receber(std::chrono::milliseconds limite) override {
    // A negative limit becomes 0, meaning no wait. For example, a 5 s limit sets a 5000 ms total
    // read time-out.
    const auto ms = std::clamp<long long>(limite.count(), 0, MAXDWORD - 1);
    DefinirLimites(static_cast<DWORD>(ms), kLimiteDeEscritaMs);
    char bloco[4096];
    DWORD lidos = 0;
    if (!::ReadFile(porta_, bloco, sizeof bloco, &lidos, nullptr))
      Falhar("Falha na leitura da porta " + nome_);
    // A read that times out still succeeds, with lidos at 0, and so yields an empty string.
    return std::string(bloco, lidos);
  }

  int BytesDisponiveis() override {
    COMSTAT estado{};
    DWORD erros = 0;
    // ClearCommError also clears the port's error state. A failure reports 0 bytes.
    if (!::ClearCommError(porta_, &erros, &estado)) return 0;
    return static_cast<int>(estado.cbInQue);
  }

  void Descartar() override { ::PurgeComm(porta_, PURGE_RXCLEAR | PURGE_TXCLEAR); }

 private:
  [[noreturn]] void Falhar(const std::string& contexto) const {
    throw ErroDispositivo(contexto + ": " + TextoDoErro(::GetLastError()));
  }

  // A read returns its first bytes at once, or nothing once `leitura` ms have passed with none
  // (0: what is there, without waiting).
  void DefinirLimites(DWORD leitura, DWORD escrita) {
    COMMTIMEOUTS limites{};
    if (leitura == 0) {
      limites.ReadIntervalTimeout = MAXDWORD;
    } else {
      limites.ReadIntervalTimeout = MAXDWORD;
      limites.ReadTotalTimeoutMultiplier = MAXDWORD;
      limites.ReadTotalTimeoutConstant = leitura;
    }
    limites.WriteTotalTimeoutConstant = escrita;
    ::SetCommTimeouts(porta_, &limites);
  }

  HANDLE porta_;
  std::string nome_;
};

// Opened for this program alone: two programs talking to one scale would garble each other's
// exchanges.
HANDLE AbrirExclusivo(const std::string& caminho, const std::string& porta) {
  if (caminho.empty()) throw ErroDispositivo("Porta " + porta + " não encontrada");
  // Share mode 0 refuses every other open of the port while this handle lives, which is what makes
  // a second program get the sharing or access error below.
  HANDLE h = ::CreateFileA(caminho.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  const DWORD erro = ::GetLastError();
  if (erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND)
    throw ErroDispositivo("Porta " + porta + " não encontrada");
  if (erro == ERROR_ACCESS_DENIED || erro == ERROR_SHARING_VIOLATION)
    throw ErroDispositivo("Porta " + porta + " em uso por outro programa");
  throw ErroDispositivo("Erro ao abrir a porta " + porta + ": " + TextoDoErro(erro));
}

}  // namespace

std::unique_ptr<CanalDispositivo> AbrirCanalSerial(const std::string& caminho,
                                                   const TTvxDevice& config, std::string& aviso) {
  auto canal =
      std::make_unique<CanalComunicacao>(AbrirExclusivo(caminho, config.Porta()), config.Porta());
  canal->Configurar(config);
  aviso.clear();
  return canal;
}

std::unique_ptr<CanalDispositivo> AbrirCanalCaractere(const std::string& caminho,
                                                      const std::string& porta) {
  return std::make_unique<CanalComunicacao>(AbrirExclusivo(caminho, porta), porta);
}

}  // namespace tarvex
