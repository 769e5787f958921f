/*
 * Implements the scale component, which keeps its settings under `mutex_` and hands the rest to
 * the model driver `fsBAL`. Activation state and monitoring settings feed `AvaliarTimer`, which
 * publishes them to the shared `EstadoTimer` and wakes the timer thread. `LePeso` and
 * `EnviarPrecoKg` open an inactive component for one exchange and put it back afterwards. The
 * timer thread waits out each period on its `Fio`, and each tick then collects what the scale sent
 * unasked. The reading event is raised only after `mutex_` is released.
 */
#include "scale/tvx_bal.h"

#include <array>
#include <chrono>
#include <utility>

#include "scale/drivers/self_checkout.h"

namespace tarvex {
namespace {

// One entry per `ComandoOperador` value, searched linearly in both directions by the two functions
// below.
constexpr std::array<std::pair<ComandoOperador, std::string_view>, 5> kNomesDosComandos = {{
    {ComandoOperador::AtivarTara, "AtivarTara"},
    {ComandoOperador::DesativarTara, "DesativarTara"},
    {ComandoOperador::ZerarDispositivo, "ZerarDispositivo"},
    {ComandoOperador::LigarDisplay, "LigarDisplay"},
    {ComandoOperador::DesligarDisplay, "DesligarDisplay"},
}};

}  // namespace

std::optional<ComandoOperador> ComandoDoNome(std::string_view nome) {
  // The comparison is exact and case-sensitive, so "ativartara" gives nothing.
  for (const auto& [comando, texto] : kNomesDosComandos)
    if (texto == nome) return comando;
  return std::nullopt;
}

std::string_view NomeDoComando(ComandoOperador comando) {
  for (const auto& [valor, texto] : kNomesDosComandos)
    if (valor == comando) return texto;
  // Only a value cast from outside the enumeration reaches this empty name.
  return {};
}

TTvxBAL::TTvxBAL() {
  fsDevice.Porta("COM1");
  fsDevice.TimeOut(1);
  // The driver exists from construction on, so every forwarding property below can dereference
  // `fsBAL` before any model is chosen.
  fsBAL = std::make_unique<TTvxBALClass>(this);
}

TTvxBAL::~TTvxBAL() {
  try {
    Desativar();
  } catch (const std::exception&) {
    // Closing ignores errors; the component goes away anyway.
  }
  // A reading handler that frees its own component runs on the timer thread: the thread is not
  // waited for then, and ends by itself on the shared state once the handler returns.
  timer_->fio.Parar();
}

TTvxBALModelo TTvxBAL::Modelo() const {
  std::lock_guard trava(mutex_);
  return fsModelo;
}

void TTvxBAL::Modelo(TTvxBALModelo modelo) {
  std::lock_guard trava(mutex_);
  // Setting the current model again returns before the activity check, so it does not throw while
  // active.
  if (modelo == fsModelo) return;
  if (fsAtivo) throw ErroBalanca("Não é possível mudar o Modelo com TvxBAL Ativo");
  const RegistroModelo& registro = RegistroDoModelo(modelo);
  // A row without a creator is refused with its name and ordinal, as in "(12)", and the driver in
  // use stays unchanged.
  if (!registro.criar)
    throw ErroBalanca("Modelo de balança ainda não suportado: " + std::string(registro.modeloStr) +
                      " (" + std::to_string(static_cast<int>(modelo)) + ")");
  auto anterior = std::move(fsBAL);
  auto novo = registro.criar(this, registro);
  // The new driver's constructor has already reset the device's serial settings, so only these
  // five driver-held settings carry over.
  novo->PosIni(anterior->PosIni());
  novo->PosFim(anterior->PosFim());
  novo->LeituraRapida(anterior->LeituraRapida());
  novo->ArqLOG(anterior->ArqLOG());
  novo->OnGravarLog(anterior->OnGravarLog());
  // The previous driver is destroyed when `anterior` leaves scope, after the new one is installed.
  fsBAL = std::move(novo);
  fsModelo = modelo;
}

std::string TTvxBAL::Porta() const {
  std::lock_guard trava(mutex_);
  return fsDevice.Porta();
}

void TTvxBAL::Porta(std::string_view porta) {
  std::lock_guard trava(mutex_);
  fsDevice.Porta(porta);
}

int TTvxBAL::Intervalo() const {
  std::lock_guard trava(mutex_);
  return fsIntervalo;
}

void TTvxBAL::Intervalo(int milissegundos) {
  std::lock_guard trava(mutex_);
  // A negative period is stored as 0, and a period of 0 keeps the timer disabled.
  fsIntervalo = milissegundos < 0 ? 0 : milissegundos;
  AvaliarTimer();
}

bool TTvxBAL::MonitorarBalanca() const {
  std::lock_guard trava(mutex_);
  return fsMonitorarBalanca;
}

void TTvxBAL::MonitorarBalanca(bool monitorar) {
  std::lock_guard trava(mutex_);
  fsMonitorarBalanca = monitorar;
  AvaliarTimer();
}

std::string TTvxBAL::ArqLOG() const {
  std::lock_guard trava(mutex_);
  return fsBAL->ArqLOG();
}

void TTvxBAL::ArqLOG(std::string arquivo) {
  std::lock_guard trava(mutex_);
  fsBAL->ArqLOG(std::move(arquivo));
}

TTvxGravarLog TTvxBAL::OnGravarLog() const {
  std::lock_guard trava(mutex_);
  return fsBAL->OnGravarLog();
}

void TTvxBAL::OnGravarLog(TTvxGravarLog gravar) {
  std::lock_guard trava(mutex_);
  fsBAL->OnGravarLog(std::move(gravar));
}

int TTvxBAL::PosIni() const {
  std::lock_guard trava(mutex_);
  return fsBAL->PosIni();
}

void TTvxBAL::PosIni(int posicao) {
  std::lock_guard trava(mutex_);
  fsBAL->PosIni(posicao);
}

int TTvxBAL::PosFim() const {
  std::lock_guard trava(mutex_);
  return fsBAL->PosFim();
}

void TTvxBAL::PosFim(int quantidade) {
  std::lock_guard trava(mutex_);
  fsBAL->PosFim(quantidade);
}

bool TTvxBAL::LeituraRapida() const {
  std::lock_guard trava(mutex_);
  return fsBAL->LeituraRapida();
}

void TTvxBAL::LeituraRapida(bool rapida) {
  std::lock_guard trava(mutex_);
  fsBAL->LeituraRapida(rapida);
}

TTvxBALLePeso TTvxBAL::OnLePeso() const {
  std::lock_guard trava(mutex_);
  return fsOnLePeso;
}

void TTvxBAL::OnLePeso(TTvxBALLePeso aoLer) {
  std::lock_guard trava(mutex_);
  fsOnLePeso = std::move(aoLer);
}

double TTvxBAL::UltimoPesoLido() const {
  std::lock_guard trava(mutex_);
  return fsBAL->UltimoPesoLido();
}

std::string TTvxBAL::UltimaResposta() const {
  std::lock_guard trava(mutex_);
  return fsBAL->UltimaResposta();
}

std::string TTvxBAL::UltimaRequisicao() const {
  std::lock_guard trava(mutex_);
  return fsBAL->UltimaRequisicao();
}

bool TTvxBAL::Ativo() const {
  std::lock_guard trava(mutex_);
  return fsAtivo;
}

// The lock is not taken here because `Ativar` and `Desativar` each take it.
void TTvxBAL::Ativo(bool ativo) {
  if (ativo)
    Ativar();
  else
    Desativar();
}

std::string TTvxBAL::ModeloStr() const {
  std::lock_guard trava(mutex_);
  return fsBAL->ModeloStr();
}

void TTvxBAL::Ativar() {
  std::lock_guard trava(mutex_);
  AtivarTravado();
}

void TTvxBAL::Desativar() {
  std::lock_guard trava(mutex_);
  DesativarTravado();
}

void TTvxBAL::AtivarTravado() {
  if (fsAtivo) return;
  // If the driver fails to open, `fsAtivo` stays false and the timer is not touched.
  fsBAL->Ativar();
  fsAtivo = true;
  AvaliarTimer();
}

void TTvxBAL::DesativarTravado() {
  if (!fsAtivo) return;
  // The flag is cleared and the timer disabled before the device closes, so a tick waiting on
  // `mutex_` finds `habilitado` false and reads nothing.
  fsAtivo = false;
  AvaliarTimer();
  fsBAL->Desativar();
}

double TTvxBAL::LePeso(int MillisecTimeOut) {
  double peso;
  double pesoLido;
  std::string resposta;
  TTvxBALLePeso aoLer;
  {
    std::lock_guard trava(mutex_);
    const bool estavaAtivo = fsAtivo;
    const bool monitorava = fsMonitorarBalanca;
    // Turning monitoring off bumps the timer's generation, which drops its pending period;
    // `restaurar` bumps it again, so monitoring resumes with a fresh full period after the read.
    fsMonitorarBalanca = false;
    AvaliarTimer();
    auto restaurar = [&] {
      if (!estavaAtivo) DesativarTravado();
      fsMonitorarBalanca = monitorava;
      AvaliarTimer();
    };
    try {
      AtivarTravado();
      peso = fsBAL->LePeso(MillisecTimeOut);
    } catch (...) {
      restaurar();
      throw;
    }
    // These are copied under the lock, so the event reports this read's values even if another
    // thread reads before the handler runs.
    pesoLido = fsBAL->UltimoPesoLido();
    resposta = fsBAL->UltimaResposta();
    aoLer = fsOnLePeso;
    restaurar();
  }
  // Runs after the lock is released, so the handler may call the component again.
  if (aoLer) aoLer(pesoLido, resposta);
  return peso;
}

void TTvxBAL::SolicitarPeso() {
  std::lock_guard trava(mutex_);
  fsBAL->SolicitarPeso();
}

double TTvxBAL::InterpretarRepostaPeso(const std::string& aResposta) {
  std::lock_guard trava(mutex_);
  return fsBAL->InterpretarRepostaPeso(aResposta);
}

bool TTvxBAL::EnviarPrecoKg(std::int64_t aValor, int aMillisecTimeOut) {
  std::lock_guard trava(mutex_);
  const bool estavaAtivo = fsAtivo;
  AtivarTravado();
  try {
    bool aceito = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
    // The component is closed again only if this call opened it, on success as well as on error.
    if (!estavaAtivo) DesativarTravado();
    return aceito;
  } catch (...) {
    if (!estavaAtivo) DesativarTravado();
    throw;
  }
}

void TTvxBAL::EnviarComando(ComandoOperador comando) {
  std::lock_guard trava(mutex_);
  // The row says whether the model takes commands; the cast only reaches them, and a driver
  // that does not match its row is refused rather than trusted.
  auto* selfCheckout = fsBAL->Registro().capacidades.comandos
                           ? dynamic_cast<TTvxBALSelfCheckout*>(fsBAL.get())
                           : nullptr;
  if (!selfCheckout) throw ErroSemFuncionalidade(fsBAL->ModeloStr());
  switch (comando) {
    case ComandoOperador::AtivarTara:
      return selfCheckout->AtivarTara();
    case ComandoOperador::DesativarTara:
      return selfCheckout->DesativarTara();
    case ComandoOperador::ZerarDispositivo:
      return selfCheckout->ZerarDispositivo();
    case ComandoOperador::LigarDisplay:
      return selfCheckout->LigarDisplay();
    case ComandoOperador::DesligarDisplay:
      return selfCheckout->DesligarDisplay();
  }
}

void TTvxBAL::AvaliarTimer() {
  const bool habilitar = fsMonitorarBalanca && fsAtivo && fsIntervalo > 0;
  {
    // The flags are changed under the `Fio`'s lock, and `++geracao` makes a thread waiting out a
    // period start over with the new settings.
    auto trava = timer_->fio.Travar();
    timer_->habilitado = habilitar;
    timer_->periodo = fsIntervalo;
    ++timer_->geracao;
    // The thread is started lazily, on the first enable, and holds its own copy of the shared
    // state.
    if (habilitar && !timer_->fio.Iniciado())
      timer_->fio.Iniciar([this, estado = timer_] { ExecutarTimer(this, estado); });
  }
  // The thread is woken after the `Fio`'s lock is released.
  timer_->fio.Avisar();
}

void TTvxBAL::ExecutarTimer(TTvxBAL* bal, std::shared_ptr<EstadoTimer> estado) {
  Fio& fio = estado->fio;
  auto trava = fio.Travar();
  while (!fio.ParadaSolicitada()) {
    if (!estado->habilitado) {
      // While disabled, the thread sleeps until `habilitado` turns true or a stop is requested.
      fio.Aguardar(trava, [&] { return estado->habilitado; });
      continue;
    }
    const unsigned geracao = estado->geracao;
    const auto prazo = Fio::Relogio::now() + std::chrono::milliseconds(estado->periodo);
    // A generation change during the period restarts the loop, so the tick does not fire on stale
    // settings.
    if (fio.AguardarAte(trava, prazo, [&] { return estado->geracao != geracao; }) ||
        fio.ParadaSolicitada())
      continue;
    // The `Fio`'s lock is released because `TratarTimer` takes `mutex_`, while `AvaliarTimer`
    // takes the `Fio`'s lock with `mutex_` held; holding both here in the opposite order would
    // deadlock.
    trava.unlock();
    bal->TratarTimer(estado);
    trava.lock();
  }
}

// One tick: collects what the scale sent by itself; it never sends a request.
void TTvxBAL::TratarTimer(const std::shared_ptr<EstadoTimer>& estado) {
  TTvxBALLePeso aoLer;
  double peso = 0;
  std::string resposta;
  {
    std::lock_guard trava(mutex_);
    {
      auto travaTimer = estado->fio.Travar();
      // This is checked again under `mutex_`, because a `Desativar` may have disabled the timer
      // between the period ending and this lock.
      if (!estado->habilitado || estado->fio.ParadaSolicitada()) return;
    }
    try {
      // With nothing waiting on the port, the tick ends without reading, and device errors end the
      // tick quietly.
      if (!fsDevice.Ativo() || fsDevice.BytesParaLer() <= 0) return;
    } catch (const std::exception&) {
      return;
    }
    // Read only, with a 500 ms limit; no request is sent.
    fsBAL->LeSerial(500);
    peso = fsBAL->UltimoPesoLido();
    resposta = fsBAL->UltimaResposta();
    aoLer = fsOnLePeso;
  }
  if (!aoLer) return;
  try {
    aoLer(peso, resposta);
  } catch (...) {
    // A failing handler stops the ticks until the monitoring is set up again.
    auto travaTimer = estado->fio.Travar();
    estado->habilitado = false;
  }
}

}  // namespace tarvex
