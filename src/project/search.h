#pragma once
#include <string>

#include "common/result.h"

namespace kelt {

// {"files": [...]} of every file whose text holds `query`, in walk order.
Result search_in_project(const std::string& path, const std::string& query);

}  // namespace kelt
