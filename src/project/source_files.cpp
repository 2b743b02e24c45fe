/*
 * Lists a project's files, narrowed by extension if asked, as JSON. The walk drops the skipped
 * names, the lambda filters the rest on two threads, and the cap is applied last, to the list
 * already in walk order.
 */
#include "project/source_files.h"

#include <algorithm>

#include "common/utf8.h"
#include "project/project_walk.h"
#include "project/symbol_scan.h"

namespace kelt {
namespace {

constexpr size_t kMaxFiles = 50000;

std::string ascii_lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

Result list_project_files(const std::string& path, const std::vector<std::string>& extensions,
                          const std::vector<std::string>& skip_folders) {
  if (path.empty()) return fail("Ruta vacía");
  std::vector<std::string> wanted;
  // Both sides are compared in lower case and without the dot: "CPP" finds main.cpp.
  for (const auto& e : extensions) wanted.push_back(ascii_lowered(e));
  project::WalkOptions options;
  options.skip_names = skip_folders;
  options.skip_names_any_case = true;
  options.threads = 2;
  const auto found = project::collect_in_walk_order<std::string>(
      path, options, [&](const project::WalkEntry& entry) -> std::optional<std::string> {
        // Depth 0 is the root, so a root that is itself a file lists nothing.
        if (!entry.is_file() || entry.depth == 0) return std::nullopt;
        if (!wanted.empty()) {
          const std::string extension = project::lower_extension(entry.name);
          if (std::find(wanted.begin(), wanted.end(), extension) == wanted.end()) return std::nullopt;
        }
        return to_utf8_lossy(entry.relative());
      });
  Json files = Json::array();
  for (size_t i = 0; i < found.size() && i < kMaxFiles; ++i) files.push_back(found[i]);
  Json result = Json::object();
  result["files"] = std::move(files);
  // Exactly kMaxFiles files still count as a complete list.
  result["truncated"] = found.size() > kMaxFiles;
  return result;
}

}  // namespace kelt
