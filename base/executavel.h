#pragma once

#include <filesystem>
#include <string>

namespace tarvex {

// The running program's file, as the system tells it; when it does not, `argv0` made absolute,
// and empty without one. The default folder of config.ini and Logs is this file's folder.
std::filesystem::path CaminhoExecutavel(const char* argv0 = nullptr);

// The running program's version as "major.minor.release.build", empty when it has none.
std::string VersaoDoExecutavel();

}  // namespace tarvex
