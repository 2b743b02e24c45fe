#pragma once
// URLs handed to the desktop's default handler: only these schemes ever leave the web view.
// The host's one rule for it: the link policy and the window's open_url service go through
// open_with_desktop, served mode's open_url answers with check_openable_url before the browser
// opens the page. (The interface keeps a copy of the rule for its own early answer; the host
// checks again here.)
#include <string_view>

#include "common/result.h"

namespace kelt {

// http:, https:, mailto: or tel: (any letter case) followed by something.
bool is_openable_url(std::string_view url);

// Nothing, or the refusal that names the schemes allowed.
Expected<void> check_openable_url(std::string_view url);

// Hands an openable URL to the desktop (xdg-open, started and not waited for), or says why not.
Expected<void> open_with_desktop(std::string_view url);

}  // namespace kelt
