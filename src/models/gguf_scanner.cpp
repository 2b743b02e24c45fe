/*
 * Looks for local models in a fixed set of folders below the home folder and in the caller's extra
 * paths, and returns them as one JSON array. Each root that exists is walked depth first into a
 * shared array, where a match is either a single .gguf file or a whole folder holding .safetensors
 * or .bin weights. Repeated paths are dropped after the walks, since roots may overlap. Folders
 * that cannot be listed are passed over without an error.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

#include "common/home_folder.h"
#include "common/utf8.h"
#include "files/file_commands.h"
#include "models/model_commands.h"

namespace kelt {
namespace {

namespace fs = std::filesystem;

// The root is depth 0, so folders up to four levels below it are listed; the limit also ends the
// walk when links form a loop.
constexpr unsigned kMaxDepth = 4;

const char* const kBuiltInRoots[] = {
    ".lmstudio/models",
    "Library/Application Support/LM Studio/models",
    "AppData/Roaming/LM Studio/models",
    ".local/share/nomic.ai/GPT4All",
    "AppData/Local/nomic.ai/GPT4All",
    ".ollama/models",
    "models",
    "Downloads",
};

// Gives "gguf" for "Model.GGUF" and "" for a name without an extension. The unsigned char
// parameter matters because tolower is undefined for negative values.
std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

Json model_entry(const fs::path& path, uint64_t size) {
  Json entry = Json::object();
  entry["path"] = to_utf8_lossy(path.string());
  entry["size_bytes"] = size;
  entry["filename"] = to_utf8_lossy(path.filename().string());
  return entry;
}

// True when the folder directly holds a weights file; sub-folders are not searched.
bool has_safetensors_or_bin(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    const std::string ext = lower_extension(it->path());
    if (ext == "bin" || ext == "safetensors") return true;
  }
  return false;
}

// Depth first, in listing order. Hidden folders, Ollama's "blobs" and model folders are never
// entered, which keeps large trees such as Downloads cheap.
void scan_dir_for_gguf(const fs::path& folder, Json& found, unsigned depth) {
  if (depth > kMaxDepth) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code entry_ec;
    if (it->is_directory(entry_ec)) {
      // The folder tests apply to sub-folders, not to the root itself: a root below a hidden
      // folder is still scanned, and a loose .bin in Downloads does not turn all of Downloads into
      // one model.
      const std::string name = path.filename().string();
      if (name.starts_with('.') || name == "blobs") continue;
      if (has_safetensors_or_bin(path))
        found.push_back(model_entry(path, get_dir_size(path)));
      else
        scan_dir_for_gguf(path, found, depth + 1);
    } else if (lower_extension(path) == "gguf") {
      // A file whose size cannot be read, such as a broken link, is left out and not listed with 0
      // bytes.
      std::error_code size_ec;
      const auto size = fs::file_size(path, size_ec);
      if (!size_ec) found.push_back(model_entry(path, size));
    }
  }
}

fs::path home_or_root() { return home_folder().value_or("/"); }

}  // namespace

Result scan_gguf_models(const std::optional<std::vector<std::string>>& extra_paths) {
  std::vector<fs::path> roots;
  const fs::path home = home_or_root();
  for (const char* relative : kBuiltInRoots) roots.push_back(home / relative);
  if (extra_paths)
    for (const auto& extra : *extra_paths)
      if (!extra.empty()) roots.emplace_back(extra);

  Json found = Json::array();
  for (const auto& root : roots) {
    std::error_code ec;
    if (fs::is_directory(root, ec)) scan_dir_for_gguf(root, found, 0);
  }

  Json unique = Json::array();
  std::unordered_set<std::string> seen;
  // The first entry for a path text wins, so the order of the roots decides the order of the
  // result.
  for (auto& entry : found)
    if (seen.insert(entry["path"].get<std::string>()).second) unique.push_back(std::move(entry));
  return unique;
}

}  // namespace kelt
