#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "service/nucleo/pausa.h"
#include "service/nucleo/textos.h"

namespace tarvex {

// The folder of config.ini and Logs: `--dir`'s when given, else the executable's.
std::filesystem::path PastaDoServico();
// Fixes DirExe, DirLogs and ArqConfigINI (from `--dir` when given) and creates the Logs folder.
void DefinirCaminhos();
std::string NomeExecutavel();
void GarantirPastaLogs();

void IniciarServico();
void Inicializar();
// What a save makes the running service do once its section is written: the report, and the
// publisher or the manual monitor where the section changes them.
void LigarAplicacaoDoSalvamento();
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

void ExibirParametros(bool atualizacao);

}  // namespace tarvex
