#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "service/saidas/webhook_service.h"
#include "tests/comum/apoio.h"
#include "tests/comum/receptor_webhook.h"
#include "tests/service/contexto_teste.h"

namespace tarvex::teste {

using namespace std::chrono_literals;

// Shortened client timings, so failures and pauses cost a fraction of a second.
inline OpcoesClienteWebhook OpcoesRapidas() {
  OpcoesClienteWebhook opcoes;
  opcoes.pausaEntreTentativas = 150ms;
  opcoes.limiteConexao = 300ms;
  opcoes.limiteTroca = 600ms;
  return opcoes;
}

// A configured webhook pointing at a receiver on loopback, and the service log in a folder of
// its own.
class WebhookTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_ = std::make_shared<TLogger>(ldFile, pasta_.Caminho().string() + "/", "");
    teste::ContextoDoTeste().LogServico.Definir(logger_);
    teste::ContextoDoTeste().OpcoesWebhook.Definir(OpcoesRapidas());
    TConfigService service;
    service.Versao = "1.0.0.0";
    teste::ContextoDoTeste().ConfigService.Definir(service);
    TConfigBalanca balanca;
    balanca.IdBalanca = "BAL-01";
    teste::ContextoDoTeste().ConfigBalanca.Definir(balanca);
    TConfigWebHook webhook;
    webhook.IdIntegracao = "INT-7";
    webhook.URL = receptor_.Endereco();
    webhook.Token = "abc123";
    webhook.EndpointEnvioPeso = "peso";
    webhook.EndpointEnvioStatus = "status";
    teste::ContextoDoTeste().ConfigWebHook.Definir(webhook);
  }

  void TearDown() override {
    teste::ContextoDoTeste().LogServico.Retirar();
    teste::ContextoDoTeste().OpcoesWebhook.Definir({});
    teste::ContextoDoTeste().ConfigService.Definir({});
    teste::ContextoDoTeste().ConfigBalanca.Definir({});
    teste::ContextoDoTeste().ConfigWebHook.Definir({});
  }

  // The messages written to the service log, without their time stamps.
  std::vector<std::string> Log() const {
    std::vector<std::string> mensagens;
    logger_->Descarregar();
    for (const auto& linha : Linhas(LerArquivo(logger_->ArquivoDoDia())))
      mensagens.push_back(linha.substr(linha.find(" - ") + 3));
    return mensagens;
  }

  // The whole request as the client puts it on the wire: the client's Host and Accept, then the
  // headers the service sets, in the order it sets them.
  std::string PedidoEsperado(const std::string& alvo, const std::string& corpo,
                             const std::string& token = "abc123") const {
    std::string texto = "POST " + alvo +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(receptor_.Porta()) +
                        "\r\nAccept: */*\r\nAccept-Charset: UTF-8\r\n";
    if (!token.empty()) texto += "Authorization: Bearer " + token + "\r\n";
    return texto + "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
  }

  void AlterarWebhook(const std::function<void(TConfigWebHook&)>& alteracao) {
    teste::ContextoDoTeste().ConfigWebHook.Alterar(alteracao);
  }

  void AlterarBalanca(const std::function<void(TConfigBalanca&)>& alteracao) {
    teste::ContextoDoTeste().ConfigBalanca.Alterar(alteracao);
  }

  PastaTemporaria pasta_;
  std::shared_ptr<TLogger> logger_;
  ReceptorWebhook receptor_;
};

// Runs `acao` and gives how long it took.
template <class F>
std::chrono::milliseconds Cronometrar(F&& acao) {
  const auto inicio = std::chrono::steady_clock::now();
  acao();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               inicio);
}

}  // namespace tarvex::teste
