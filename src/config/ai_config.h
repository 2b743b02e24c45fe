/*
 * Loads and saves the AI settings, with the key read separately.
 */
#pragma once
#include "common/result.h"

namespace kelt {

Result get_ai_config();
Result save_ai_config(const Json& config);
Result get_ai_api_key();

}  // namespace kelt
