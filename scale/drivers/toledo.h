#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scale/drivers/self_checkout.h"
#include "scale/drivers/toledo_continuo.h"

namespace tarvex {

// The price frame: STX, the price in hundredths as six digits, ETX. A price of fewer digits is
// filled with zeros on the left; one of more keeps its first six (12345.67 goes as 123456).
// `aValor` is in ten-thousandths; a negative price is refused with ErroBalanca.
std::string QuadroPrecoKg(std::int64_t aValor);

// The self-checkout Toledo scale (balToledo): one request, an answer of any of five frame kinds.
// It remembers the kind last recognised and whether a frame has announced two decimals.
class TTvxBALToledo : public TTvxBALSelfCheckout {
 public:
  using TTvxBALSelfCheckout::TTvxBALSelfCheckout;

  void LeSerial(int MillisecTimeOut) override;
  // A frame of the indicators' continuous output (the P03 kind) is read by its status bytes;
  // any other answer by its kind.
  double InterpretarRepostaPeso(const std::string& aResposta) override;
  // Sends the price frame and tells whether the scale answered exactly ACK; a scale that does
  // not answer within the time-out raises the device's time-out error.
  bool EnviarPrecoKg(std::int64_t aValor, int aMillisecTimeOut) override;

  // "Protocolo A", "Protocolo B", "Protocolo C", "Protocolo P03", "Protocolo Eth", or
  // "Não Definido" before the first frame.
  const std::string& Protocolo() const { return fpProtocolo; }
  // The divisor of a weight without decimal separator: 1000, or 100 for good once a frame has
  // announced two decimals.
  int Decimais() const { return fpDecimais; }

 protected:
  bool SoQuadroIncompleto(const std::string& resposta) const override;

  std::string fpProtocolo = "Não Definido";
  int fpDecimais = 1000;
  toledo_continuo::LeitorContinuo fpContinuo;

 private:
  // The weight field of the answer by its kind; records the kind and the decimals it announces.
  std::string CampoDoPeso(const std::string& resposta);
  std::string CampoEth(const std::string& resposta, int s);
  std::string CampoA(const std::string& resposta, int s);
  std::string CampoB(const std::string& resposta, int s);
  std::string CampoP03(const std::string& resposta);
  std::string CampoC(const std::string& resposta, int s);
};

}  // namespace tarvex
