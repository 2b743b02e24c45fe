// The ignore-file parser and matcher on arbitrary bytes: the first line says how many of the
// following lines are patterns, the rest are paths to match. Besides not crashing, the quick
// paths for literal and "*suffix" names must agree with the full wildcard matcher.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/ignore_rules.h"
#include "project/wildmatch.h"

using kelt::project::IgnoreFile;
using kelt::project::wildmatch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  std::vector<std::string_view> lines;
  for (size_t at = 1; at <= input.size();) {
    const size_t nl = input.find('\n', at);
    lines.push_back(input.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  const size_t pattern_lines = std::min<size_t>(lines.size(), uint8_t(input[0]) % 8);
  std::string patterns;
  for (size_t i = 0; i < pattern_lines; ++i) patterns.append(lines[i]).push_back('\n');
  const IgnoreFile file = IgnoreFile::parse(patterns);
  for (size_t i = pattern_lines; i < lines.size(); ++i) {
    std::string path(lines[i]);
    if (path.find('\0') != std::string::npos) continue;  // paths never hold NUL bytes
    for (bool is_dir : {false, true}) (void)file.verdict(path, is_dir);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const auto& p : file.patterns()) {
      if (!p.basename_only || p.dir_only) continue;
      const bool quick = p.matches(path.c_str(), path.size(), path.c_str() + (path.size() - name.size()), name.size(), false);
      if (quick != wildmatch(p.glob.c_str(), name.c_str(), false)) __builtin_trap();
    }
  }
  return 0;
}
