/*
 * Implements the scale's device channel. The port text, set only while inactive, fixes the device
 * kind; Ativar opens the matching back-end or the test substitute, purges it and clears buffered
 * input, and Desativar drops it. Sends go out in pieces paced by byte count, interval and
 * bandwidth. Every read form gathers bytes into recebidos_ through ReceberAte against one deadline
 * fixed when the read starts, keeps any surplus for the next read, and fails once the buffer
 * passes kMaximoResposta.
 */
#include "scale/device/tvx_device.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "base/conversoes.h"
#include "scale/device/canais.h"
#include "scale/device/descoberta.h"

namespace tarvex {
namespace {

// The null port takes what is sent and never answers, on every system.
class CanalNulo : public CanalDispositivo {
 public:
  void Enviar(std::string_view) override {}
  std::string Receber(std::chrono::milliseconds) override { return {}; }
  bool Responde() const override { return false; }
  int BytesDisponiveis() override { return 0; }
  void Descartar() override {}
};

// pNone and any value outside the enum fall through to "N".
std::string LetraDaParidade(TTvxSerialParity paridade) {
  switch (paridade) {
    case TTvxSerialParity::pOdd:
      return "O";
    case TTvxSerialParity::pEven:
      return "E";
    case TTvxSerialParity::pMark:
      return "M";
    case TTvxSerialParity::pSpace:
      return "S";
    case TTvxSerialParity::pNone:
      break;
  }
  return "N";
}

std::string TextoDoStop(TTvxSerialStop stop) {
  switch (stop) {
    case TTvxSerialStop::s1eMeio:
      return "1,5";
    case TTvxSerialStop::s2:
      return "2";
    case TTvxSerialStop::s1:
      break;
  }
  return "1";
}

std::string TextoDoHandShake(TTvxHandShake handShake) {
  switch (handShake) {
    case TTvxHandShake::hsXON_XOFF:
      return "XON/XOFF";
    case TTvxHandShake::hsRTS_CTS:
      return "RTS/CTS";
    case TTvxHandShake::hsDTR_DSR:
      return "DTR/DSR";
    case TTvxHandShake::hsNenhum:
      break;
  }
  return "";
}

}  // namespace

TTvxDevice::TTvxDevice() = default;

TTvxDevice::~TTvxDevice() {
  Desativar();
}

void TTvxDevice::Porta(std::string_view porta) {
  // The kind is derived from the text here, so a change while open would leave the open back-end
  // out of step with fsPorta.
  if (Ativo()) throw ErroDispositivo("Não é possível mudar a Porta com o Dispositivo Ativo");
  fsPorta = PortaGuardada(porta);
  fsDeviceType = TipoDaPorta(fsPorta);
}

// The range is checked before storing, so a rejected value leaves the old baud in place.
void TTvxDevice::Baud(int baud) {
  if (baud < 50 || baud > 4000000)
    throw ErroDispositivo(
        "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais "
        "utilizam: 9600");
  fsBaud = baud;
}

void TTvxDevice::Data(int data) {
  if (data < 5 || data > 8)
    throw ErroDispositivo(
        "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 "
        "ou 8");
  fsData = data;
}

void TTvxDevice::HandShake(TTvxHandShake handShake) {
  // Choosing a handshake resets both flow flags: DTR/DSR or none turns both off, even if HardFlow
  // or SoftFlow were set directly before.
  fsHandShake = handShake;
  fsSoftFlow = handShake == TTvxHandShake::hsXON_XOFF;
  fsHardFlow = handShake == TTvxHandShake::hsRTS_CTS;
}

void TTvxDevice::Ativo(bool ativo) {
  if (ativo)
    Ativar();
  else
    Desativar();
}

std::unique_ptr<CanalDispositivo> TTvxDevice::AbrirCanal() {
  // The test substitute wins over every port kind, the null port included.
  if (substituto_) return substituto_();
  switch (fsDeviceType) {
    case TTvxDeviceType::dtNenhum:
      // TipoDaPorta also gives dtNenhum for texts it does not recognise, so only a real "NULL..."
      // text gets the null channel; anything else is reported as undefined.
      if (fsPorta.empty() || !PortaNula(fsPorta)) throw ErroDispositivo("Porta não definida");
      return std::make_unique<CanalNulo>();
    case TTvxDeviceType::dtSerial:
      return AbrirCanalSerial(CaminhoDoDispositivo(fsPorta), *this, avisoDeAbertura_);
    case TTvxDeviceType::dtParallel:
    case TTvxDeviceType::dtUSB:
      return AbrirCanalCaractere(CaminhoDoDispositivo(fsPorta), fsPorta);
    case TTvxDeviceType::dtTCP:
      return AbrirCanalTCP(fsPorta, std::chrono::seconds(fsTimeOut));
    case TTvxDeviceType::dtFile:
      return AbrirCanalArquivo(fsPorta);
    case TTvxDeviceType::dtRawPrinter:
    case TTvxDeviceType::dtHook:
    case TTvxDeviceType::dtBlueTooth:
      break;
  }
  // Raw printer, hook and Bluetooth kinds have no back-end and end here.
  throw ErroDispositivo("Tipo de porta não suportado neste sistema: " + fsPorta);
}

void TTvxDevice::Ativar() {
  // Already open: the channel and its buffered bytes stay as they are.
  if (Ativo()) return;
  avisoDeAbertura_.clear();
  // The channel is opened and purged into a local first and stored only after, so an opening that
  // throws leaves the device inactive, and stale bytes are not taken as an answer.
  auto canal = AbrirCanal();
  canal->Descartar();
  recebidos_.clear();
  canal_ = std::move(canal);
}

std::string TTvxDevice::TomarAvisoDeAbertura() {
  // avisoDado_ is never reset, so one object hands out a warning at most once across reopenings.
  if (avisoDado_ || avisoDeAbertura_.empty()) return {};
  avisoDado_ = true;
  return avisoDeAbertura_;
}

void TTvxDevice::Desativar() {
  canal_.reset();
  recebidos_.clear();
}

void TTvxDevice::EnviarPedaco(std::string_view pedaco) {
  canal_->Enviar(pedaco);
}

void TTvxDevice::EnviaString(std::string_view bytes) {
  if (Nula()) return;
  if (!canal_) throw ErroDispositivo("Porta " + fsPorta + " não está aberta");
  std::size_t tamanhoPedaco = bytes.size();
  // Piece size: SendBytesCount wins, then MaxBandwidth (one second's worth), else the whole text
  // at once.
  if (fsSendBytesCount > 0)
    tamanhoPedaco = static_cast<std::size_t>(fsSendBytesCount);
  else if (fsMaxBandwidth > 0)
    tamanhoPedaco = static_cast<std::size_t>(fsMaxBandwidth);
  while (!bytes.empty()) {
    std::string_view pedaco = bytes.substr(0, std::max<std::size_t>(tamanhoPedaco, 1));
    EnviarPedaco(pedaco);
    bytes.remove_prefix(pedaco.size());
    // No pause follows the last piece.
    if (bytes.empty()) break;
    // The pause is the larger of the interval and the piece's time at the bandwidth: 500-byte
    // pieces at 1000 bytes/s with a 100 ms interval wait 500 ms.
    long pausa = fsSendBytesInterval;
    if (fsMaxBandwidth > 0)
      pausa = std::max(pausa, static_cast<long>(pedaco.size() * 1000 / fsMaxBandwidth));
    std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
  }
}

std::chrono::milliseconds TTvxDevice::LimiteDeLeitura(int timeOutMilissegundos) const {
  // Below 1 ms the TimeOut seconds apply: with TimeOut 3, LeString(0) waits 3000 ms.
  if (timeOutMilissegundos < 1) return std::chrono::seconds(fsTimeOut);
  return std::chrono::milliseconds(timeOutMilissegundos);
}

void TTvxDevice::EsgotarTempo() const {
  throw ErroTempoEsgotado("Tempo esgotado na leitura da porta " + fsPorta);
}

// Past the deadline, what already arrived is still taken once: a reader descheduled beyond
// its deadline must not lose an answer that came in time.
bool TTvxDevice::ReceberAte(std::chrono::steady_clock::time_point prazo) {
  // A back-end that never answers fails at once, and the caller raises the time-out.
  if (!canal_->Responde()) return false;
  // The time left is clamped to zero, so a late reader still makes one receive that does not wait.
  auto resta =
      std::max(std::chrono::milliseconds{0}, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 prazo - std::chrono::steady_clock::now()));
  std::size_t antes = recebidos_.size();
  Guardar(canal_->Receber(resta));
  // False only when the deadline has passed and that last receive brought nothing.
  return recebidos_.size() > antes || resta.count() > 0;
}

void TTvxDevice::Guardar(std::string bytes) {
  recebidos_ += bytes;
  if (recebidos_.size() <= kMaximoResposta) return;
  // Limpar drops the whole buffer and purges the channel, so the next read starts clean.
  Limpar();
  throw ErroDispositivo("Resposta com mais de " + std::to_string(kMaximoResposta) +
                        " bytes na porta " + fsPorta + ": descartada");
}

std::string TTvxDevice::LerQuantidade(std::chrono::milliseconds limite, std::size_t quantidade) {
  auto prazo = std::chrono::steady_clock::now() + limite;
  // Bytes beyond quantidade stay buffered for the next read.
  while (recebidos_.size() < quantidade)
    if (!ReceberAte(prazo)) EsgotarTempo();
  std::string lidos = recebidos_.substr(0, quantidade);
  recebidos_.erase(0, quantidade);
  return lidos;
}

std::string TTvxDevice::LerAteTerminador(std::chrono::milliseconds limite,
                                         std::string_view terminador) {
  auto prazo = std::chrono::steady_clock::now() + limite;
  for (;;) {
    // The search restarts at the buffer's start each round, so a terminator split across two
    // receives is still found.
    std::size_t fim = recebidos_.find(terminador);
    if (fim != std::string::npos) {
      std::string lidos = recebidos_.substr(0, fim);
      recebidos_.erase(0, fim + terminador.size());
      return lidos;
    }
    if (!ReceberAte(prazo)) EsgotarTempo();
  }
}

std::string TTvxDevice::LerOQueChegar(std::chrono::milliseconds limite) {
  auto prazo = std::chrono::steady_clock::now() + limite;
  while (recebidos_.empty())
    if (!ReceberAte(prazo)) EsgotarTempo();
  // What is already waiting joins the answer; nothing more is waited for.
  for (std::size_t antes = 0; canal_->Responde() && recebidos_.size() != antes;) {
    antes = recebidos_.size();
    Guardar(canal_->Receber(std::chrono::milliseconds(0)));
  }
  std::string lidos;
  // Swapping hands over every byte and leaves recebidos_ empty.
  lidos.swap(recebidos_);
  return lidos;
}

std::string TTvxDevice::LeString(int timeOutMilissegundos, int numBytes,
                                 std::string_view terminador) {
  if (Nula()) return {};
  if (!canal_) throw ErroDispositivo("Porta " + fsPorta + " não está aberta");
  auto limite = LimiteDeLeitura(timeOutMilissegundos);
  if (numBytes >= 1) return LerQuantidade(limite, static_cast<std::size_t>(numBytes));
  if (!terminador.empty()) return LerAteTerminador(limite, terminador);
  return LerOQueChegar(limite);
}

bool TTvxDevice::AguardarResposta(std::chrono::milliseconds limite,
                                  const std::function<bool(std::string_view)>& completa) {
  const auto prazo = std::chrono::steady_clock::now() + limite;
  // With nothing that could answer, the whole limit is still spent, so the timing matches a silent
  // scale.
  if (Nula() || !canal_ || !canal_->Responde()) {
    std::this_thread::sleep_until(prazo);
    return false;
  }
  try {
    while (!completa(recebidos_))
      if (!ReceberAte(prazo) || std::chrono::steady_clock::now() >= prazo)
        return completa(recebidos_);
  } catch (const ErroDispositivo&) {
    // A device failure, an overflow from Guardar included, ends the wait with false instead of
    // propagating.
    return false;
  }
  return true;
}

void TTvxDevice::Limpar() {
  recebidos_.clear();
  if (canal_) canal_->Descartar();
}

int TTvxDevice::BytesParaLer() {
  // Buffered bytes count along with what the back-end reports as pending.
  int pendentes = static_cast<int>(recebidos_.size());
  return canal_ ? pendentes + canal_->BytesDisponiveis() : pendentes;
}

std::string TTvxDevice::DeviceToString(bool onlyException) const {
  // A default-built device supplies the comparison values; it opens no channel.
  TTvxDevice padrao;
  std::string texto;
  auto incluir = [&](bool diferente, const std::string& parte) {
    if (!onlyException || diferente) texto += parte;
  };
  incluir(fsBaud != padrao.fsBaud, "BAUD=" + std::to_string(fsBaud));
  incluir(fsData != padrao.fsData, " DATA=" + std::to_string(fsData));
  incluir(fsParity != padrao.fsParity, " PARITY=" + LetraDaParidade(fsParity));
  incluir(fsStop != padrao.fsStop, " STOP=" + TextoDoStop(fsStop));
  incluir(fsHandShake != padrao.fsHandShake, " HANDSHAKE=" + TextoDoHandShake(fsHandShake));
  // Flow flags are written whenever set, even with onlyException.
  if (fsHardFlow) texto += " HARDFLOW";
  if (fsSoftFlow) texto += " SOFTFLOW";
  incluir(fsMaxBandwidth != 0, " MAXBANDWIDTH=" + std::to_string(fsMaxBandwidth));
  incluir(fsSendBytesCount != 0, " SENDBYTESCOUNT=" + std::to_string(fsSendBytesCount));
  incluir(fsSendBytesInterval != 0, " SENDBYTESINTERVAL=" + std::to_string(fsSendBytesInterval));
  // Aparar trims the leading space left when BAUD is omitted: onlyException with only Data 7 gives
  // "DATA=7".
  return Aparar(texto);
}

void TTvxDevice::SetDefaultValues() {
  // Send pacing and the time-out are left as they are; HandShake clears both flow flags.
  fsBaud = 9600;
  fsData = 8;
  fsParity = TTvxSerialParity::pNone;
  fsStop = TTvxSerialStop::s1;
  HandShake(TTvxHandShake::hsNenhum);
}

void TTvxDevice::AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta) const {
  for (auto& porta : PortasSeriaisDoSistema(ultimaPorta)) lista.push_back(std::move(porta));
}

void TTvxDevice::AcharPortasUSB(std::vector<std::string>& lista) const {
  for (auto& porta : PortasUSBDoSistema()) lista.push_back(std::move(porta));
}

void TTvxDevice::AcharPortasBlueTooth(std::vector<std::string>&, bool) const {}

}  // namespace tarvex
