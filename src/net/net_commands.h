#pragma once
#include <string>

#include "common/result.h"

namespace kelt {

// Checks that reach other machines. Both run on the background pool; they may block for their
// time limits.
Result scan_ai_provider(const std::string& base_url);
Result test_mongo_connection(const std::string& uri);

}  // namespace kelt
