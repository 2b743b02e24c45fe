#pragma once
#include <filesystem>

namespace kelt {

// ~/.quillfencode/ai_config.json (./.quillfencode/... without a home folder). Creates the folder;
// a failure to do so is left for the following read or write to report.
std::filesystem::path get_config_path();

}  // namespace kelt
