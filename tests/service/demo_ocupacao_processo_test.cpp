// `make run`'s demo, driven as README.md's "Watching occupancy" tells a reader: its config.ini
// and its simulated Toledo agree on the terminator, so with the manual monitor on a webhook
// receiver sees "ocupado" and "livre" as a load is put on and taken off. With a terminator the
// answers do not carry, no "livre" comes and the log says why, once.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Demo {
 public:
  Demo() : porta_(teste::PortaLivre()) {
    processo_ = std::make_unique<teste::Processo>(
        std::vector<std::string>{"/bin/bash", "-c",
                                 "cd '" + std::string(TARVEX_FONTE_DIR) +
                                     "' && exec scripts/demo.sh '" + pasta_.Caminho().string() +
                                     "'"},
        std::vector<std::string>{"TARVEX_PORTA=" + std::to_string(porta_),
                                 "TARVEX_BIN=" + std::string(TARVEX_BIN_DIR)});
  }
  ~Demo() {
    processo_->Sinalizar(SIGTERM);
    processo_->AguardarFim(15s);
  }

  bool Pronta() {
    return teste::EsperarAte([&] { return Cliente().Get("/test") != nullptr; }, 30s);
  }
  httplib::Client Cliente() const {
    httplib::Client cliente("127.0.0.1", porta_);
    cliente.set_read_timeout(15s);
    return cliente;
  }
  fs::path Config() const { return pasta_ / "config.ini"; }
  // What README.md has the reader type into the demo's scale.
  void Balanca(const std::string& comando) const {
    std::ofstream(pasta_ / "simulador.cmd") << comando << "\n";
  }
  std::string Log() const {
    std::error_code erro;
    for (const auto& e : fs::directory_iterator(pasta_ / "Logs", erro))
      if (e.path().filename().string().ends_with("_Servico.log"))
        return teste::LerArquivo(e.path());
    return {};
  }
  std::string Saida() const { return processo_->Saida(); }

 private:
  teste::PastaTemporaria pasta_;
  int porta_;
  std::unique_ptr<teste::Processo> processo_;
};

// README.md's sed and printf, with the receiver's address, then "/paramupdate".
void LigarMonitor(Demo& demo, const teste::ReceptorWebhook& receptor) {
  std::string config = teste::LerArquivo(demo.Config());
  config = std::regex_replace(config, std::regex("MonitorarBalancaManual=N"),
                              "MonitorarBalancaManual=S");
  config += "[Webhook]\nURL=" + receptor.Endereco() +
            "\nEndpointEnvioPeso=peso\nEndpointEnvioStatus=status\n";
  teste::GravarArquivo(demo.Config(), config);
  ASSERT_TRUE(demo.Cliente().Get("/paramupdate"));
}

// The weight notifications the receiver got: (ocupacaoBalanca, peso, pesoAnterior).
std::vector<std::string> Ocupacoes(const teste::ReceptorWebhook& receptor) {
  std::vector<std::string> ocupacoes;
  for (const auto& r : receptor.Recebidas()) {
    if (r.alvo.find("peso") == std::string::npos) continue;
    const auto n = nlohmann::json::parse(r.corpo, nullptr, false);
    if (n.is_discarded() || !n.contains("ocupacaoBalanca")) continue;
    ocupacoes.push_back(n.at("ocupacaoBalanca").get<std::string>() + " " + n.at("peso").dump() +
                        " " + n.at("pesoAnterior").dump());
  }
  return ocupacoes;
}

bool Recebeu(const teste::ReceptorWebhook& receptor, const std::vector<std::string>& esperadas) {
  return teste::EsperarAte([&] { return Ocupacoes(receptor) == esperadas; }, 20s);
}

TEST(DemoOcupacaoProcesso, OcupadoELivreChegamAoReceptor) {
  teste::ReceptorWebhook receptor;
  Demo demo;
  ASSERT_TRUE(demo.Pronta()) << demo.Saida();
  EXPECT_NE(teste::LerArquivo(demo.Config()).find("CaracterTerminator=#13"), std::string::npos);
  LigarMonitor(demo, receptor);

  // The start announcement names the 1.25 kg the demo's scale starts with.
  ASSERT_TRUE(Recebeu(receptor, {"ocupado 0 1.25"})) << testing::PrintToString(Ocupacoes(receptor));
  demo.Balanca("peso 0");
  ASSERT_TRUE(Recebeu(receptor, {"ocupado 0 1.25", "livre 0 1.25"}))
      << testing::PrintToString(Ocupacoes(receptor));
  demo.Balanca("peso 2,5");
  ASSERT_TRUE(Recebeu(receptor, {"ocupado 0 1.25", "livre 0 1.25", "ocupado 2.5 0"}))
      << testing::PrintToString(Ocupacoes(receptor));
  demo.Balanca("peso 0");
  EXPECT_TRUE(Recebeu(receptor, {"ocupado 0 1.25", "livre 0 1.25", "ocupado 2.5 0", "livre 0 2.5"}))
      << testing::PrintToString(Ocupacoes(receptor));
  EXPECT_EQ(demo.Log().find("Zero não confirmado"), std::string::npos) << demo.Log();
}

TEST(DemoOcupacaoProcesso, TerminadorQueNaoServeELogadoUmaVezEContado) {
  teste::ReceptorWebhook receptor;
  Demo demo;
  ASSERT_TRUE(demo.Pronta()) << demo.Saida();
  std::string config = teste::LerArquivo(demo.Config());
  config =
      std::regex_replace(config, std::regex("CaracterTerminator=#13"), "CaracterTerminator=#3");
  teste::GravarArquivo(demo.Config(), config);
  LigarMonitor(demo, receptor);
  ASSERT_TRUE(Recebeu(receptor, {"ocupado 0 1.25"})) << testing::PrintToString(Ocupacoes(receptor));

  demo.Balanca("peso 0");
  // Several passes of the monitor read the zero and none confirms it.
  auto contados = [&] {
    auto resposta = demo.Cliente().Get("/metrics");
    if (!resposta) return 0L;
    std::smatch m;
    static const std::regex linha("\ntarvex_zeros_sem_terminador_total ([0-9]+)");
    return std::regex_search(resposta->body, m, linha) ? std::stol(m[1]) : 0L;
  };
  ASSERT_TRUE(teste::EsperarAte([&] { return contados() >= 3; }, 20s));
  const std::string aviso =
      "BALANÇA: Zero não confirmado: a resposta da balança termina com o caractere #13, não com "
      "o CaracterTerminator #3. Sem ele o monitor não envia \"livre\": ajuste "
      "CaracterTerminator=#13 em [Balanca]";
  const std::string log = demo.Log();
  const auto primeira = log.find(aviso);
  EXPECT_NE(primeira, std::string::npos) << log;
  EXPECT_EQ(log.find(aviso, primeira + 1), std::string::npos) << log;
  EXPECT_EQ(Ocupacoes(receptor), std::vector<std::string>{"ocupado 0 1.25"});
}

}  // namespace
}  // namespace tarvex
