#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kelt::project {

// Declarations found at the start of the first 500 lines of `text`, as entries
// "label `name` (relative:line)", at most `limit` of them.
void scan_symbols(std::string_view text, std::string_view relative, size_t limit, std::vector<std::string>& out);

// The file name's extension in lower case ("" for none; a leading dot alone is no extension).
std::string lower_extension(std::string_view file_name);

}  // namespace kelt::project
