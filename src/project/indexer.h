#pragma once
#include <string>

#include "common/result.h"

namespace kelt {

// Project summary: total_files, languages, files, symbols. Never fails.
Result index_project(const std::string& path);

}  // namespace kelt
