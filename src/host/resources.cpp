/*
 * Maps a requested URL path to an embedded file and returns its decompressed body. resource_path
 * cleans the path, then find looks it up, falls back to the entry page for routes, and decodes
 * through a cache guarded by the mutex. Results hold views into the embedded table, so that table
 * must outlive them.
 */
#include "host/resources.h"

#include <brotli/decode.h>

namespace kelt {

std::optional<std::string> resource_path(std::string_view url_path) {
  if (const auto cut = url_path.find_first_of("?#"); cut != std::string_view::npos) url_path = url_path.substr(0, cut);
  while (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
  if (url_path.empty()) return std::string("index.html");
  // Percent escapes are refused, not decoded, so "%2e%2e" cannot stand in for "..".
  if (url_path.find('\\') != std::string_view::npos || url_path.find('%') != std::string_view::npos) return std::nullopt;
  // The bound includes the end of the string, so "assets/" yields an empty last part and is
  // refused.
  for (size_t start = 0; start <= url_path.size();) {
    const size_t end = std::min(url_path.find('/', start), url_path.size());
    const auto part = url_path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return std::string(url_path);
}

namespace {

// "login" is a route, but a missing "assets/x.js" is not and stays unknown.
bool is_route(std::string_view path) {
  const auto last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  return last.find('.') == std::string_view::npos;
}

}  // namespace

ResourceStore::ResourceStore(std::span<const EmbeddedFile> files) : files_(files) {}

bool ResourceStore::contains(std::string_view relative_path) const {
  for (const auto& f : files_)
    if (f.path == relative_path) return true;
  return false;
}

std::optional<Resource> ResourceStore::find(std::string_view url_path) const {
  const auto path = resource_path(url_path);
  if (!path) return std::nullopt;
  const EmbeddedFile* file = nullptr;
  for (const auto& f : files_)
    if (f.path == *path) file = &f;
  if (!file && is_route(*path))
    for (const auto& f : files_)
      if (f.path == "index.html") file = &f;
  if (!file) return std::nullopt;
  // The lock is held while decoding, so simultaneous first requests decompress a file once.
  std::lock_guard lock(mutex_);
  if (auto hit = cache_.find(file->path); hit != cache_.end()) return Resource{file->path, file->content_type, hit->second};
  auto body = std::make_shared<std::string>(file->original_size, '\0');
  size_t decoded = body->size();
  if (BrotliDecoderDecompress(file->size, file->data, &decoded, reinterpret_cast<uint8_t*>(body->data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != file->original_size)
    return std::nullopt;
  // Reached only after a full decode, so a failure is never cached.
  cache_.emplace(std::string(file->path), body);
  return Resource{file->path, file->content_type, body};
}

}  // namespace kelt
