#pragma once

#include <mutex>
#include <string>

#include "base/configuracao.h"
#include "service/balanca/balanca.h"
#include "service/http/servidor_http.h"
#include "service/monitores/leitor_eventos.h"
#include "service/monitores/monitor_balanca_thread.h"
#include "service/monitores/monitor_peso_thread.h"
#include "service/nucleo/compartilhado.h"
#include "service/nucleo/contexto.h"
#include "service/saidas/publicador_mqtt.h"

namespace tarvex {

// One running service: its context and every part made for it. The start makes the parts in
// order and the stop ends them in the reverse order; each part is handed the context and the
// parts it uses, so two services may run in one process, each on its own folder and port.
class ServicoTarvex {
 public:
  ServicoTarvex() = default;
  // Stops whatever is still running, as Finalizar does.
  ~ServicoTarvex();
  ServicoTarvex(const ServicoTarvex&) = delete;
  ServicoTarvex& operator=(const ServicoTarvex&) = delete;

  ContextoServico& Contexto() { return contexto_; }

  // The paths, the settings, the log and the report, the parts, then the listener. A failure is
  // logged and the service goes on with what it has.
  void IniciarServico();
  void Inicializar();
  void Finalizar();
  // Re-reads config.ini and applies it: log, scale, manual monitor, report, port-change flag.
  void RecarregarParametros();

  void CriarBalancaService();
  void IniciarMonitorBalanca();
  void PararMonitorBalanca();
  // Starting waits 3 s first; stopping pauses the thread and waits 1 s before ending it.
  void IniciarMonitorPeso();
  void PararMonitorPeso();
  void AplicarMonitoramentoManual();
  // Starts, restarts or stops the MQTT publisher to match [MQTT] and the base topic; a publisher
  // whose settings did not change keeps its connection.
  void AplicarMqtt();

  // Creates the HTTP server when missing and, for a port above 0, registers the routes and
  // listens.
  void StartServer(int porta);
  // Stops the listener, when it listens; the server object stays.
  void StopServer();
  // Moves the listener to `porta`, with the configured address, token and TLS. A port of 0 or
  // less leaves the service without a listener; a port that cannot be bound, an address not of
  // this machine, or TLS files that cannot be used end the process.
  void IniciarServidor(int porta);
  // Whether the configured port, listen address, token or TLS files differ from those in force.
  bool EscutaAlterada();
  // Restarts the listener when EscutaAlterada.
  void VerificarPortaServidor();

  // What a save makes the running service do once its section is written: the report, and the
  // publisher or the manual monitor where the section changes them.
  void LigarAplicacaoDoSalvamento();

  Global<TBalancaService>& Balanca() { return balanca_; }
  Global<ServidorHttp>& Servidor() { return servidor_; }

 private:
  ConfiguracaoEscuta EscutaConfigurada(int porta);
  void DesligarServidor(ServidorHttp& servidor, int porta);
  void AnunciarEnderecos(const ConfiguracaoEscuta& escuta);
  [[noreturn]] void Encerrar(const std::string& falha);
  [[noreturn]] void EncerrarPorPortaEmUso(int porta);

  // First, so it goes last: every part below logs and reads its settings while it ends.
  ContextoServico contexto_;
  Global<TBalancaService> balanca_;
  Global<TMonitorBalancaThread> monitorBalanca_;
  Global<TMonitorarPesoBalancaThread> monitorPeso_;
  // Reads for the live stream's subscribers while nothing else feeds the hub.
  Global<LeitorEventos> leitor_;
  Global<PublicadorMqtt> mqtt_;
  Global<ServidorHttp> servidor_;
  // The listen settings in force: what a reload compares the configured ones with.
  Compartilhado<ConfiguracaoEscuta> escutaEmUso_;
  // A save and a reload at once would each replace the publisher; one of them would be lost.
  std::mutex aplicandoMqtt_;
  // For whoever started the service by hand: its addresses are said once, on stdout.
  std::once_flag anunciado_;
};

}  // namespace tarvex
