#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kelt {

Result scan_gguf_models(const std::optional<std::vector<std::string>>& extra_paths);
Result get_system_specs();
Result set_ollama_path(const std::string& path);

}  // namespace kelt
