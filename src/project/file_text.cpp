#include "project/file_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/utf8.h"
#include "files/file_io.h"

namespace kelt::project {
namespace {

constexpr size_t kFirstBufferSize = 256 * 1024;

// Bytes by how often they show up in source code, most common first; bytes not listed are rare.
constexpr std::string_view kCommonBytes =
    " etaoinsrlhdcu\n\tmpfg.y,b()w=v;\"k_/:'-xT0SIC1{}ERAN>2<LOMPD[]jqz*+FB";

constexpr std::array<uint8_t, 256> make_commonness() {
  std::array<uint8_t, 256> rank{};
  for (size_t i = 0; i < kCommonBytes.size(); ++i)
    rank[static_cast<uint8_t>(kCommonBytes[i])] = static_cast<uint8_t>(kCommonBytes.size() - i);
  return rank;
}
constexpr auto kCommonness = make_commonness();

}  // namespace

std::optional<std::string_view> read_whole_file(int folder_fd, const char* path, std::string& buffer) {
  if (buffer.size() < kFirstBufferSize) buffer.resize(kFirstBufferSize);
  const auto length = kelt::read_whole_file_into(folder_fd, path, buffer);
  if (!length) return std::nullopt;
  return std::string_view(buffer.data(), *length);
}

void release_if_large(std::string& buffer) {
  if (buffer.size() > 16 * kFirstBufferSize) std::string().swap(buffer);
}

bool contains_bytes(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  size_t rare = 0;
  for (size_t i = 1; i < needle.size(); ++i)
    if (kCommonness[uint8_t(needle[i])] < kCommonness[uint8_t(needle[rare])]) rare = i;
  const char rare_byte = needle[rare];
  const char* begin = haystack.data();
  const char* end = begin + haystack.size();
  // The rare byte's position in the haystack pins the candidate start.
  const char* from = begin + rare;
  const char* last = end - (needle.size() - rare);  // inclusive bound for the rare byte
  while (from <= last) {
    const void* hit = std::memchr(from, rare_byte, size_t(last - from) + 1);
    if (!hit) return false;
    const char* at = static_cast<const char*>(hit);
    if (std::memcmp(at - rare, needle.data(), needle.size()) == 0) return true;
    from = at + 1;
  }
  return false;
}

bool is_utf8_text(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  size_t i = 0;
  while (i + 16 <= n) {
    uint64_t a, b;
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    if (((a | b) & 0x8080808080808080ULL) != 0) break;
    i += 16;
  }
  // Everything before `i` is ASCII, so `i` starts a character.
  if (i == n) return true;
  const std::string_view rest = bytes.substr(i);
  // Mostly-ASCII text with a few accents: keep skipping ASCII words between the checks.
  size_t k = 0;
  while (k < rest.size()) {
    if (k + 8 <= rest.size()) {
      uint64_t w;
      std::memcpy(&w, rest.data() + k, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        k += 8;
        continue;
      }
    }
    const uint8_t c = uint8_t(rest[k]);
    if (c < 0x80) {
      ++k;
      continue;
    }
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (k + len > rest.size() || !kelt::is_valid_utf8(rest.substr(k, len))) return false;
    k += len;
  }
  return true;
}

}  // namespace kelt::project
