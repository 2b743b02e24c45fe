#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kelt {

Result scan_gguf_models(const std::optional<std::vector<std::string>>& extra_paths);
Result get_system_specs();
Result set_ollama_path(const std::string& path);
// Downloads, checks and unpacks Ollama into the user's own prefix (see ollama_installer.h).
Result install_ollama();

}  // namespace kelt
