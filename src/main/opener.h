#pragma once
// URLs handed to the desktop's default handler: only these schemes ever leave the web view.
#include <string_view>

#include "common/result.h"

namespace kelt {

bool is_openable_url(std::string_view url);

// Hands the URL to the desktop (xdg-open's handler), or says why not.
Expected<void> open_with_desktop(std::string_view url);

}  // namespace kelt
