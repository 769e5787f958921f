#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// What the file systems of Linux and Windows tell differently.
namespace tarvex {

// The creation time when the file system records it, else the last write; nothing for a file
// that vanished since it was listed.
std::optional<std::chrono::system_clock::time_point> CriacaoDoArquivo(
    const std::filesystem::path& arquivo);

// Every local user can read the file: it allows them, and so does its folder.
bool LegivelPorTodos(const std::string& caminho);

}  // namespace tarvex
