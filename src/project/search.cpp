/*
 * Finds the files whose bytes contain the query and answers their relative paths as JSON. The walk
 * runs the lambda on two threads, and collect_in_walk_order puts the hits back in walk order
 * before the list is built.
 */
#include "project/search.h"

#include "common/utf8.h"
#include "project/file_text.h"
#include "project/project_walk.h"

namespace kelt {

Result search_in_project(const std::string& path, const std::string& query) {
  if (path.empty() || query.empty()) return fail("Ruta o query vacíos");
  project::WalkOptions options;
  options.threads = 2;
  const auto found = project::collect_in_walk_order<std::string>(
      path, options, [&](const project::WalkEntry& entry) -> std::optional<std::string> {
        if (!entry.is_file()) return std::nullopt;
        // Each walking thread keeps its own buffer, since two visits can run at once.
        thread_local std::string buffer;
        const auto text = project::read_whole_file(entry.folder_fd, entry.name, buffer);
        // Only text files count: the UTF-8 check runs once the bytes are known to be there.
        const bool hit = text && project::contains_bytes(*text, query) && is_valid_utf8(*text);
        project::release_if_large(buffer);
        if (!hit) return std::nullopt;
        return to_utf8_lossy(entry.relative());
      });
  Json files = Json::array();
  for (const auto& f : found) files.push_back(f);
  Json result = Json::object();
  result["files"] = std::move(files);
  return result;
}

}  // namespace kelt
