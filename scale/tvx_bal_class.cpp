/*
 * Implements the driver base that carries out a model's exchange as its registry row describes it.
 * The device and the log writer are taken from the owning component, and the row is held by
 * pointer. `LePeso` runs `SolicitarPeso`, `EsperarResposta` and `LeSerial` in that order, or, for
 * a repeating model, loops through `AguardarPesoValido` until the reading is stable. `LeSerial`
 * chooses a single read or a read in lines and logs the result. A failed read is stored as
 * `kSemLeitura` rather than thrown.
 */
#include "scale/tvx_bal_class.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/conversoes.h"
#include "base/gravador_log.h"
#include "base/regional.h"
#include "scale/device/tvx_device.h"
#include "scale/esperas.h"
#include "scale/tvx_bal.h"

namespace tarvex {

// Stable only when the last three readings match: {1.2, 1.25, 1.25, 1.25} gives 1.25, while {1.25,
// 1.25} gives `kPesoInstavel`.
double PesoDasUltimasTresIguais(const std::vector<double>& leituras) {
  const std::size_t n = leituras.size();
  if (n < 3 || leituras[n - 3] != leituras[n - 1] || leituras[n - 2] != leituras[n - 1])
    return kPesoInstavel;
  return leituras[n - 1];
}

TTvxBALClass::TTvxBALClass(TTvxBAL* dono, const RegistroModelo& registro)
    : fpRegistro(&registro), fpModeloStr(registro.modeloStr) {
  if (!dono) throw ErroBalanca("Essa Classe deve ser instanciada por TTvxBAL");
  fpDevice = &dono->Device();
  fpGravadorLog = &dono->GravadorLog();
  // Every driver creation resets the device's serial settings, which is why a model change
  // requires setting them again.
  fpDevice->SetDefaultValues();
}

TTvxBALClass::~TTvxBALClass() {
  fpDevice = nullptr;
}

char TTvxBALClass::SeparadorDecimal() {
  return RegionalAtual().separadorDecimal;
}

std::string TTvxBALClass::HoraLog() {
  return FormatarDataHora("hh:nn:ss:zzz", Agora(), RegionalAtual());
}

void TTvxBALClass::RegistrarLog(const std::string& linha) {
  bool tratado = false;
  // The handler can set `tratado` to keep the line out of the file, and without `ArqLOG` nothing
  // is written; file lines are queued to the writer, not written here.
  if (fOnGravarLog) fOnGravarLog(linha, tratado);
  if (tratado || fArqLOG.empty()) return;
  fpGravadorLog->Anexar(
      fArqLOG, "-- " + FormatarDataHora("dd/mm hh:nn:ss:zzz", Agora(), RegionalAtual()) + " - " +
                   linha + "\r\n");
}

void TTvxBALClass::EnviarRequisicao(std::string_view bytes, bool limparAntes) {
  RegistrarLog(" - " + HoraLog() + " TX -> " + std::string(bytes));
  // The request is logged and recorded before the purge and the send, so `UltimaRequisicao` holds
  // it even if sending fails.
  fpUltimaRequisicao = bytes;
  if (limparAntes) Device().Limpar();
  Device().EnviaString(bytes);
}

bool TTvxBALClass::RespostaCompleta(std::string_view recebidos) const {
  return RespostaCompletaDoModelo(*fpRegistro, recebidos);
}

void TTvxBALClass::EsperarResposta() {
  // Without fast reading, the full fixed pause is waited; with it, the wait ends as soon as the
  // row declares the answer whole, bounded by that same pause.
  if (!fLeituraRapida) {
    Esperar(fpRegistro->leitura.espera);
    return;
  }
  Device().AguardarResposta(
      DuracaoDaEspera(fpRegistro->leitura.espera),
      [this](std::string_view recebidos) { return RespostaCompleta(recebidos); });
}

void TTvxBALClass::EsperarFrameOuvido(std::chrono::milliseconds limite) {
  // A listened-to model without fast reading does not wait at all; otherwise the wait is bounded
  // by both the time left and the model's pause.
  if (!fLeituraRapida) return;
  Device().AguardarResposta(
      std::min(limite, DuracaoDaEspera(fpRegistro->leitura.espera)),
      [this](std::string_view recebidos) { return RespostaCompleta(recebidos); });
}

void TTvxBALClass::RegistrarRecebimento(std::string_view bytes) {
  RegistrarLog(" - " + HoraLog() + " RX <- " + std::string(bytes));
}

void TTvxBALClass::RegistrarLeitura(std::string_view rotuloResposta, std::string_view extra) {
  RegistrarLeituraComTexto(rotuloResposta, fpUltimaResposta + std::string(extra));
}

void TTvxBALClass::RegistrarLeituraComTexto(std::string_view rotuloResposta,
                                            std::string_view texto) {
  RegistrarLog(
      "              UltimoPesoLido: " + FormatarGeral(fpUltimoPesoLido, SeparadorDecimal()) +
      std::string(rotuloResposta) + std::string(texto));
}

std::string TTvxBALClass::BannerDeAtivacao() const {
  const std::string quebra = "\r\n", traco(80, '-');
  return quebra + traco + quebra + "ATIVAR - " +
         FormatarDataHora("dd/mm/yy hh:nn:ss:zzz", Agora(), RegionalAtual()) +
         " - Modelo: " + fpModeloStr + " - Porta: " + Device().Porta() +
         "         Device: " + Device().DeviceToString(false) + quebra + traco + quebra;
}

void TTvxBALClass::Ativar() {
  if (fAtivo) return;
  // The banner is logged before opening, so it appears even when opening fails; with an empty
  // port, no device is opened, yet the driver counts as active.
  RegistrarLog(BannerDeAtivacao());
  if (!Device().Porta().empty()) {
    Device().Ativar();
    if (const std::string aviso = Device().TomarAvisoDeAbertura(); !aviso.empty())
      RegistrarLog(aviso);
  }
  fAtivo = true;
  fpUltimaResposta.clear();
  fpUltimoPesoLido = 0;
}

void TTvxBALClass::Desativar() {
  if (!fAtivo) return;
  if (!Device().Porta().empty()) Device().Desativar();
  fAtivo = false;
}

// A scale that is only listened to gets no request and no log line; what it sent before the
// read is dropped, so the read takes what it sends now, not a weight piled up since the last one.
void TTvxBALClass::SolicitarPeso() {
  const LeituraDoModelo& leitura = fpRegistro->leitura;
  if (!leitura.pedido.empty())
    EnviarRequisicao(leitura.pedido, leitura.limparAntes);
  else if (leitura.limparAntes)
    Device().Limpar();
}

void TTvxBALClass::LeSerial(int MillisecTimeOut) {
  const LeituraDoModelo& leitura = fpRegistro->leitura;
  if (leitura.forma == FormaLeitura::EmLinhas)
    LerEmLinhas(leitura.linhas, MillisecTimeOut, leitura.decidir);
  else
    LerEInterpretar(MillisecTimeOut);
  RegistrarLeitura();
}

void TTvxBALClass::LerEInterpretar(int MillisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(MillisecTimeOut);
    std::string resposta = Device().LeString(MillisecTimeOut, 0, {});
    fpUltimaResposta = resposta;
    RegistrarRecebimento(resposta);
    // Reads continue under the one deadline while a model reports a partial frame; once that
    // deadline has passed, the throw below becomes `kSemLeitura`.
    while (SoQuadroIncompleto(resposta)) {
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                             prazo - std::chrono::steady_clock::now())
                             .count();
      if (resta < 1) throw ErroBalanca("Nenhum quadro inteiro no tempo de leitura");
      const std::string mais = Device().LeString(static_cast<int>(resta), 0, {});
      RegistrarRecebimento(mais);
      resposta += mais;
      fpUltimaResposta = resposta;
    }
    // Some interpretations store a trimmed frame in fpUltimaResposta: they get their own copy.
    fpUltimoPesoLido = InterpretarRepostaPeso(resposta);
  } catch (const std::exception&) {
    fpUltimoPesoLido = kSemLeitura;
  }
}

// The base takes every first read as a whole frame.
bool TTvxBALClass::SoQuadroIncompleto(const std::string&) const {
  return false;
}

std::string TTvxBALClass::LerEmLinhas(int quantidade, int MillisecTimeOut,
                                      DecisaoDasLinhas decidir) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    std::vector<double> leituras;
    for (int i = 0; i < quantidade; ++i) {
      // Each line gets the full timeout, so a read in lines may take up to `quantidade` times
      // `MillisecTimeOut`.
      const std::string linha = Device().LeString(MillisecTimeOut, 0, std::string(1, CR));
      // `fpUltimaResposta` keeps only the last line read.
      fpUltimaResposta = linha;
      RegistrarRecebimento(linha);
      leituras.push_back(InterpretarRepostaPeso(linha));
    }
    fpUltimoPesoLido = decidir(leituras);
  } catch (const std::exception& erro) {
    fpUltimoPesoLido = kSemLeitura;
    // The error text is returned, and an empty string means success.
    return erro.what();
  }
  return {};
}

double TTvxBALClass::LePeso(int MillisecTimeOut) {
  // A repeating model without a request listens again while the scale moves.
  if (fpRegistro->leitura.forma == FormaLeitura::RepeteAteEstavel)
    return AguardarPesoValido(MillisecTimeOut, !fpRegistro->leitura.pedido.empty());
  SolicitarPeso();
  EsperarResposta();
  LeSerial(MillisecTimeOut);
  return fpUltimoPesoLido;
}

double TTvxBALClass::AguardarPesoValido(int aMillisecTimeOut, bool aReenviar) {
  using Relogio = std::chrono::steady_clock;
  auto prazo = Relogio::now() + std::chrono::milliseconds(aMillisecTimeOut);
  double peso = kPesoInstavel;
  // Any result other than unstable ends the loop, `kSemLeitura` included.
  while (peso == kPesoInstavel && Relogio::now() < prazo) {
    if (aReenviar) {
      SolicitarPeso();
      EsperarResposta();
    } else {
      EsperarFrameOuvido(
          std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()));
    }
    auto distancia =
        std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    const long long janelaMinima = DuracaoDaEspera(esperas::kJanelaMinimaDeLeitura).count();
    // The read limit is the time left, taken as an absolute value and raised to the minimum
    // window; a deadline passed by 30 ms gives 30, then at least `kJanelaMinimaDeLeitura`.
    LeSerial(static_cast<int>(std::max<long long>(std::llabs(distancia), janelaMinima)));
    peso = fpUltimoPesoLido;
  }
  return peso;
}

//  Generic answer, weight at PosIni for PosFim characters (here PosIni 6, PosFim 4):
//    A B C D _ 1 , 2 5 _ k g
//    1 2 3 4 5 6 7 8 9 0 1 2
double TTvxBALClass::InterpretarRepostaPeso(const std::string& aResposta) {
  if (aResposta.empty()) return 0;
  // With both positions at 0, the generic slice is off and every answer reads as 0.
  if (fPosIni == 0 && fPosFim == 0) return 0;
  // Per the layout above, PosIni 6 and PosFim 4 take "1,25".
  std::string texto = Aparar(Copiar(aResposta, fPosIni, fPosFim));
  if (texto.empty()) throw ErroBalanca("Resposta sem peso nas posições configuradas");
  char separador = SeparadorDecimal();
  if (auto peso = ConverterEscalado(NormalizarDecimal(texto, separador), 1000, separador))
    return PesoDeCampoComSinal(*peso);
  // Text that does not convert as a number is looked up as a letter code.
  return PesoDaLetra(texto, kLetrasINS, 0);
}

// The base offers no price, so any model that does not override this raises
// `ErroSemFuncionalidade`.
bool TTvxBALClass::EnviarPrecoKg(std::int64_t, int) {
  throw ErroSemFuncionalidade(fpModeloStr);
}

}  // namespace tarvex
