#include <string.h>
#include <sys/stat.h>

#include "common/atomic_write.h"
#include "common/file_reader.h"
#include "common/os_error.h"
#include "common/path_parts.h"
#include "common/utf8.h"
#include "files/file_commands.h"

namespace kelt {
namespace {

constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
constexpr size_t kMaxReplacedBytes = kMaxReadBytes;
constexpr const char* kReplacedTooLarge = "replaced text too large (more than 256 MiB)";

Expected<std::string> read_text(const std::string& path) {
  KELT_TRY(bytes, read_whole_file(path));
  if (!is_valid_utf8(bytes)) return fail(kNotUtf8);
  return bytes;
}

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Calls `found(at)` for every non-overlapping occurrence of a non-empty `target`, left to right.
// glibc's memmem is a two-way search: linear whatever the input, where a plain find takes
// quadratic time on a text of "aaaa…" and a target of "aaa…ab".
template <class Found>
void for_each_occurrence(std::string_view text, std::string_view target, Found found) {
  size_t from = 0;
  while (const void* hit = ::memmem(text.data() + from, text.size() - from, target.data(), target.size())) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    found(at);
    from = at + target.size();
  }
}

// Places the replacement goes: every occurrence, or for an empty target before each character
// (whole UTF-8 sequences, never inside one) and at the end.
size_t count_matches(std::string_view text, std::string_view target) {
  size_t count = 0;
  if (target.empty()) {
    for (const char c : text) count += starts_character(c);
    return count + 1;
  }
  for_each_occurrence(text, target, [&](size_t) { ++count; });
  return count;
}

// The size of the result, known before any of it is built; nothing when it passes the limit.
std::optional<size_t> replaced_size(size_t text_size, size_t target_size, size_t replacement_size, size_t count) {
  size_t added = 0;
  size_t total = 0;
  // The occurrences do not overlap, so count * target_size never exceeds text_size.
  if (__builtin_mul_overflow(count, replacement_size, &added) ||
      __builtin_add_overflow(text_size - count * target_size, added, &total) || total > kMaxReplacedBytes) {
    return std::nullopt;
  }
  return total;
}

std::string replace_all(std::string_view text, std::string_view target, std::string_view replacement, size_t size) {
  std::string out;
  out.reserve(size);
  if (target.empty()) {
    for (const char c : text) {
      if (starts_character(c)) out += replacement;
      out += c;
    }
    out += replacement;
    return out;
  }
  size_t from = 0;
  for_each_occurrence(text, target, [&](size_t at) {
    out.append(text, from, at - from);
    out += replacement;
    from = at + target.size();
  });
  out.append(text, from);
  return out;
}

}  // namespace

Result read_file_content(const std::string& path) {
  if (path.empty()) return fail("Ruta vacía");
  struct stat st;
  if (!contains_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail("Error: '" + path +
                "' es una carpeta/directorio, no un archivo de texto. Si deseas ver los archivos dentro de esta "
                "carpeta, debes usar la herramienta 'list_directory'.");
  }
  auto text = read_text(path);
  if (!text) return fail("Error leyendo " + path + ": " + text.error());
  return Json(std::move(*text));
}

Result save_file_content(const std::string& path, const std::string& content) {
  if (path.empty()) return fail("Ruta vacía");
  if (const auto parent = parent_of(path)) {
    if (auto made = create_folders(*parent); !made) return fail("Error creando directorio padre: " + made.error());
  }
  if (auto written = write_file_atomically(path, content); !written) {
    return fail("Error guardando " + path + ": " + written.error());
  }
  return Json(nullptr);
}

Result replace_in_file(const std::string& path, const std::string& target, const std::string& replacement) {
  if (path.empty()) return fail("Ruta vacía");
  auto text = read_text(path);
  if (!text) return fail("Error leyendo " + path + ": " + text.error());
  const size_t count = count_matches(*text, target);
  if (count == 0) return fail("El texto objetivo no se encontró en el archivo.");
  const auto size = replaced_size(text->size(), target.size(), replacement.size(), count);
  if (!size) return fail("Error guardando " + path + ": " + kReplacedTooLarge);
  if (auto written = write_file_atomically(path, replace_all(*text, target, replacement, *size)); !written) {
    return fail("Error guardando " + path + ": " + written.error());
  }
  return Json(nullptr);
}

}  // namespace kelt
