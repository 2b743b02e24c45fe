#pragma once
// The interface's files, compiled into the program Brotli-compressed, served decompressed.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelt {

struct EmbeddedFile {
  std::string_view path;          // relative to the interface root: "index.html", "assets/x.js"
  std::string_view content_type;
  const unsigned char* data;      // Brotli stream
  size_t size;
  size_t original_size;
};

// The generated table of this build's interface files.
std::span<const EmbeddedFile> embedded_files();

struct Resource {
  std::string_view path;  // the file that answers, relative to the interface root
  std::string_view content_type;
  std::shared_ptr<const std::string> body;
};

class ResourceStore {
 public:
  explicit ResourceStore(std::span<const EmbeddedFile> files);

  // `url_path` as requested ("/", "/index.html", "/assets/x.js?v=1"); nullopt when unknown.
  // An unknown path whose last part has no extension is one of the interface's own routes
  // ("/login") and gets the entry page, so that a reload lands where it was.
  std::optional<Resource> find(std::string_view url_path) const;
  bool contains(std::string_view relative_path) const;

 private:
  std::span<const EmbeddedFile> files_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> cache_;
};

// "/assets/x.js?v=1" → "assets/x.js"; "/" → "index.html"; nullopt for anything climbing out.
std::optional<std::string> resource_path(std::string_view url_path);

}  // namespace kelt
