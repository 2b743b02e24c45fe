#include <sys/stat.h>

#include "common/utf8.h"
#include "files/file_commands.h"
#include "files/file_io.h"
#include "common/os_error.h"
#include "files/path_parts.h"

namespace kelt {
namespace {

constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

Expected<std::string> read_text(const std::string& path) {
  KELT_TRY(bytes, read_whole_file(path));
  if (!is_valid_utf8(bytes)) return fail(kNotUtf8);
  return bytes;
}

// Every non-overlapping occurrence, left to right. An empty target matches before each character
// (whole UTF-8 sequences, never inside one) and at the end.
std::string replace_all(const std::string& text, const std::string& target, const std::string& replacement) {
  std::string out;
  if (target.empty()) {
    for (const char c : text) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += replacement;
      out += c;
    }
    out += replacement;
    return out;
  }
  size_t from = 0;
  for (size_t at = text.find(target); at != std::string::npos; at = text.find(target, from)) {
    out.append(text, from, at - from);
    out += replacement;
    from = at + target.size();
  }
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
  if (!target.empty() && text->find(target) == std::string::npos) {
    return fail("El texto objetivo no se encontró en el archivo.");
  }
  if (auto written = write_file_atomically(path, replace_all(*text, target, replacement)); !written) {
    return fail("Error guardando " + path + ": " + written.error());
  }
  return Json(nullptr);
}

}  // namespace kelt
