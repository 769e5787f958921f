// Every row of every model's frame table read through two real services on the same simulated
// scale, one with LeituraRapida=S and one with N: both answer the same. The fast read changes
// when the answer is read, never what it reads as.
//
// The Lider is left out: it listens without purging, so what a read takes is what piled up on
// the line since the last read, with either setting, and two services reading one stream never
// see the same pile.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <future>
#include <optional>
#include <ostream>
#include <string>

#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/service/servidor_apoio.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using simulacao::PerfilSimulado;

struct Leitura {
  int status = 0;
  std::string corpo;
  bool operator==(const Leitura&) const = default;
};

std::ostream& operator<<(std::ostream& saida, const Leitura& leitura) {
  return saida << leitura.status << " " << leitura.corpo;
}

// One service on the simulator, with the fast read on or off. A read that fails is answered at
// once (one attempt), and a scale that never settles gives up after a second: long enough for a
// listening model to hear a few of its frames on a loaded machine.
class ServicoNaBalanca {
 public:
  ServicoNaBalanca(int modelo, const std::string& portaBalanca, bool rapida)
      : porta_(teste::PortaLivre()) {
    teste::GravarArquivo(pasta_ / "config.ini",
                         "[Service]\nPorta=" + std::to_string(porta_) + "\n[Balanca]\nModelo=" +
                             std::to_string(modelo) + "\nPorta=" + portaBalanca +
                             "\nTimeOutLePeso=1000\nQtdTentativasLeituraErro=1\n"
                             "IntervaloTentativasLeitura=1\nLeituraRapida=" +
                             (rapida ? "S" : "N") + "\n");
    processo_.emplace(std::vector<std::string>{teste::Programa("ServiceTarvex"), "--dir",
                                               pasta_.Caminho().string()},
                      std::vector<std::string>{"LC_ALL=C"});
  }
  ~ServicoNaBalanca() {
    processo_->Sinalizar(SIGTERM);
    processo_->AguardarFim(10s);
  }

  bool Pronto() {
    httplib::Client cliente("127.0.0.1", porta_);
    return teste::EsperarAte([&] { return cliente.Get("/test") != nullptr; });
  }

  Leitura LerPeso() {
    httplib::Client cliente("127.0.0.1", porta_);
    cliente.set_read_timeout(10);
    auto resposta = cliente.Get("/api/v1/peso");
    if (!resposta) return {};
    return {resposta->status, resposta->body};
  }

  std::string Saida() { return processo_->Saida(); }

 private:
  teste::PastaTemporaria pasta_;
  int porta_;
  std::optional<teste::Processo> processo_;
};

std::vector<const PerfilSimulado*> PerfisLidosPeloServico() {
  std::vector<const PerfilSimulado*> perfis;
  for (const auto& perfil : simulacao::PerfisSimulados())
    if (perfil.modelo != TTvxBALModelo::balLider) perfis.push_back(&perfil);
  return perfis;
}

class LeituraRapidaProcesso : public testing::TestWithParam<const PerfilSimulado*> {};

TEST_P(LeituraRapidaProcesso, CadaLinhaDaTabelaLeIgualComESemLeituraRapida) {
  const PerfilSimulado& perfil = *GetParam();
  const int modelo = static_cast<int>(perfil.modelo);
  teste::SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", std::to_string(modelo)});
  ServicoNaBalanca fixa(modelo, simulador.Porta(), false);
  ServicoNaBalanca rapida(modelo, simulador.Porta(), true);
  ASSERT_TRUE(fixa.Pronto()) << fixa.Saida();
  ASSERT_TRUE(rapida.Pronto()) << rapida.Saida();
  for (std::size_t linha = 0; linha < perfil.quadros.size(); ++linha) {
    SCOPED_TRACE(perfil.quadros[linha].legenda);
    ASSERT_EQ(simulador.Comando("tabela " + std::to_string(linha + 1)).rfind("OK", 0), 0u);
    auto lidaFixa = std::async(std::launch::async, [&] { return fixa.LerPeso(); });
    const Leitura lidaRapida = rapida.LerPeso();
    const Leitura fixaLida = lidaFixa.get();
    EXPECT_NE(lidaRapida.status, 0) << "no answer";
    // A read that runs to its deadline on a scale that keeps sending: the fixed path may be cut
    // in the middle of a frame and read nothing; the fast read ends on whole frames only, so it
    // may read better than the fixed path there, never worse.
    if (fixaLida.corpo.find("\"codigo\":-9,") != std::string::npos &&
        lidaRapida.corpo.find("\"codigo\":-9,") == std::string::npos)
      continue;
    EXPECT_EQ(lidaRapida, fixaLida);
  }
}

INSTANTIATE_TEST_SUITE_P(Modelos, LeituraRapidaProcesso,
                         testing::ValuesIn(PerfisLidosPeloServico()),
                         [](const testing::TestParamInfo<const PerfilSimulado*>& caso) {
                           return std::string(RegistroDoModelo(caso.param->modelo).nome);
                         });

}  // namespace
}  // namespace tarvex
