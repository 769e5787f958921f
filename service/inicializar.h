#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "service/respostas.h"

namespace tarvex {

// Fixes DirExe, DirLogs and ArqConfigINI (from `--dir` when given) and creates the Logs folder.
void DefinirCaminhos();
std::string NomeExecutavel();
void GarantirPastaLogs();

void IniciarServico();
void Inicializar();
void CriarBalancaService();
void Finalizar();
// Re-reads config.ini and applies it: log, scale, manual monitor, report, port-change flag.
void RecarregarParametros();

void IniciarMonitorBalanca();
void PararMonitorBalanca();
// Starting waits 3 s first; stopping pauses the thread and waits 1 s before ending it.
void IniciarMonitorPeso();
void PararMonitorPeso();
void AplicarMonitoramentoManual();
// Starts, restarts or stops the MQTT publisher to match [MQTT] and the base topic; a publisher
// whose settings did not change keeps its connection.
void AplicarMqtt();
bool MonitoramentoManualConfigurado();

void ExibirParametros(bool atualizacao);

// The operator's pause (the host's pause and continue): it holds until the operator continues.
void PausarServico();
void ContinuarServico();
// A save's pause, for the save's duration. Saves nest with each other and with the operator's
// pause: ServicoPausado stays true while any of them holds.
void IniciarPausaDeSalvamento();
void EncerrarPausaDeSalvamento();

std::string VersaoExecutavel();
std::string TextoStatusPeso(int codigo);
TAPIError CriarErroAPI(std::int32_t codigo);

}  // namespace tarvex
