#include "project/indexer.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "project/file_text.h"
#include "project/project_walk.h"
#include "project/symbol_scan.h"

namespace kelt {
namespace {

constexpr int kMaxDepth = 8;
constexpr size_t kMaxSymbols = 150;
constexpr unsigned kThreads = 2;
constexpr std::array<std::string_view, 15> kCodeExtensions = {
    "c", "ts", "js", "py", "rs", "cs", "go", "rb", "kt", "tsx", "jsx", "cpp", "php", "java", "swift"};

struct CodeFile {
  std::string relative;
  std::string extension;
  std::vector<std::string> symbols;
};

std::optional<CodeFile> inspect(const project::WalkEntry& entry) {
  if (!entry.is_file()) return std::nullopt;
  const std::string_view relative = entry.relative();
  const size_t slash = relative.rfind('/');
  std::string extension =
      project::lower_extension(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (std::find(kCodeExtensions.begin(), kCodeExtensions.end(), extension) == kCodeExtensions.end())
    return std::nullopt;
  CodeFile file{to_utf8_lossy(relative), std::move(extension), {}};
  thread_local std::string buffer;
  if (auto text = project::read_whole_file(entry.path.c_str(), buffer); text && project::is_utf8_text(*text))
    project::scan_symbols(*text, file.relative, kMaxSymbols, file.symbols);
  project::release_if_large(buffer);
  return file;
}

}  // namespace

Result index_project(const std::string& path) {
  project::WalkOptions options;
  options.max_depth = kMaxDepth;
  options.skip_names = {"node_modules", "target", "dist", "build", "__pycache__", "coverage"};
  options.threads = kThreads;
  std::vector<CodeFile> files;
  if (!path.empty()) files = project::collect_in_walk_order<CodeFile>(path, options, inspect);

  Json file_list = Json::array();
  Json symbols = Json::array();
  std::vector<std::pair<std::string, size_t>> counts;  // in order of first appearance
  for (auto& f : files) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == f.extension; });
    if (it == counts.end()) counts.emplace_back(f.extension, 1);
    else ++it->second;
    for (auto& s : f.symbols) {
      if (symbols.size() == kMaxSymbols) break;
      symbols.push_back(std::move(s));
    }
    file_list.push_back(std::move(f.relative));
  }
  Json languages = Json::array();
  for (const auto& [ext, count] : counts) languages.push_back(ext + ": " + std::to_string(count) + " archivos");

  Json summary = Json::object();
  summary["total_files"] = file_list.size();
  summary["languages"] = std::move(languages);
  summary["files"] = std::move(file_list);
  summary["symbols"] = std::move(symbols);
  return summary;
}

}  // namespace kelt
