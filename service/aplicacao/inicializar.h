#pragma once

#include <filesystem>
#include <string>

#include "service/nucleo/contexto.h"

namespace tarvex {

// The folder of config.ini and Logs: `dirConfigurado` (what `--dir` gives) when not empty, else
// the executable's.
std::filesystem::path PastaDoServico(const std::string& dirConfigurado);
// Fixes DirExe, DirLogs and ArqConfigINI (from DirConfigurado when given) and creates the Logs
// folder.
void DefinirCaminhos(ContextoServico& contexto);
std::string NomeExecutavel();
void GarantirPastaLogs(const ContextoServico& contexto);

// The parameter report in the service log: at the start, or after an update.
void ExibirParametros(const ContextoServico& contexto, bool atualizacao);

}  // namespace tarvex
