/*
 * Reads whole files into a buffer the caller keeps between calls, and tests text for a byte
 * string. The search picks the needle's scarcest byte from a rank table built at compile time,
 * lets memchr jump between its occurrences and compares the full needle only there.
 */
#include "project/file_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/file_reader.h"

namespace kelt::project {
namespace {

constexpr size_t kFirstBufferSize = 256 * 1024;

// Bytes by how often they show up in source code, most common first; bytes not listed are rare.
constexpr std::string_view kCommonBytes =
    " etaoinsrlhdcu\n\tmpfg.y,b()w=v;\"k_/:'-xT0SIC1{}ERAN>2<LOMPD[]jqz*+FB";

constexpr std::array<uint8_t, 256> make_commonness() {
  std::array<uint8_t, 256> rank{};
  // Earlier means a higher rank, from the list's length down to 1 for its last byte; unlisted
  // bytes keep 0 and so count as rarest.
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
  // Swapping with an empty string frees the storage, which clear() would keep; the limit is 4 MiB.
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
  // For `size_t` the rarest byte is z at index 2, so the last place it can stand is 4 bytes before
  // the end, leaving room for `ze_t`.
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

}  // namespace kelt::project
