/*
 * Collects the facts about the machine by reading small text files below a given root and parsing
 * them as text. The parsers share one line splitter and one "key: value" splitter, and work on
 * views into the file's contents without copying lines. A file that is absent or unreadable
 * arrives as empty text, which leads each parser to its "unknown" value and not to an error. The
 * parsers take plain text, so they can be run without a real /proc.
 */
#include <sys/utsname.h>

#include <cctype>
#include <string>
#include <system_error>

#include "common/file_reader.h"
#include "models/machine_profile.h"

namespace kelt {
namespace {

namespace fs = std::filesystem;

// "" when the file cannot be read: a missing fact is simply not reported.
std::string read_small_file(const fs::path& path) { return read_whole_file(path.string()).value_or(""); }

// The result points into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Splits "key<spaces>: value" lines of /proc files; false for lines without a colon.
bool split_field(std::string_view line, std::string_view& key, std::string_view& value) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  key = trim(line.substr(0, colon));
  value = trim(line.substr(colon + 1));
  return true;
}

// The last line needs no newline, and a final newline adds no empty line: "a\nb\n" visits "a" and
// "b". Empty lines in between are visited.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    visit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::string> kernel_name() {
  utsname names{};
  if (::uname(&names) != 0 || names.sysname[0] == '\0') return std::nullopt;
  return std::string(names.sysname);
}

// The view from trim points into a temporary string that lives until the end of this statement; do
// not store it in a variable.
bool starts_with_hex(const fs::path& file, std::string_view prefix) {
  return trim(read_small_file(file)).starts_with(prefix);
}

// NVIDIA's driver lists its cards under /proc/driver/nvidia/gpus with a "Model:" line; without
// the driver, a display-class PCI device of vendor 0x10de still counts.
std::optional<std::string> detect_nvidia_gpu(const fs::path& root) {
  std::error_code ec;
  for (fs::directory_iterator it(root / "proc/driver/nvidia/gpus", ec), end; !ec && it != end; it.increment(ec)) {
    std::string model;
    for_each_line(read_small_file(it->path() / "information"), [&](std::string_view line) {
      std::string_view key, value;
      if (model.empty() && split_field(line, key, value) && key == "Model") model = value;
    });
    // The first card listed decides. An empty model still counts as a card, which differs from
    // nullopt for no card.
    return model;
  }
  ec.clear();
  for (fs::directory_iterator it(root / "sys/bus/pci/devices", ec), end; !ec && it != end; it.increment(ec)) {
    // The class file holds a hex number whose leading byte is the device class, so "0x030000"
    // (VGA) matches and "0x020000" (network) does not.
    if (starts_with_hex(it->path() / "vendor", "0x10de") && starts_with_hex(it->path() / "class", "0x03"))
      return std::string();
  }
  return std::nullopt;
}

}  // namespace

uint64_t parse_meminfo_total(std::string_view meminfo) {
  uint64_t total = 0;
  for_each_line(meminfo, [&](std::string_view line) {
    std::string_view key, value;
    // Once a total above zero is found, later lines are ignored.
    if (total != 0 || !split_field(line, key, value) || key != "MemTotal") return;
    uint64_t kib = 0;
    for (char c : value) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      kib = kib * 10 + static_cast<uint64_t>(c - '0');
    }
    // The digits stop at the blank before the unit, so "8388608 kB" gives 8388608 * 1024 =
    // 8589934592 bytes. A value without digits gives 0.
    total = kib * 1024;
  });
  return total;
}

void parse_cpuinfo(std::string_view cpuinfo, MachineFacts& facts) {
  facts.cpu_count = 0;
  facts.first_cpu_brand.reset();
  for_each_line(cpuinfo, [&](std::string_view line) {
    std::string_view key, value;
    if (!split_field(line, key, value)) return;
    if (key == "processor") {
      // Setting the brand to "" at the first processor keeps "listed but unnamed" apart from
      // nullopt. It also makes the dereference below valid, since that is reached only while the
      // count is 1.
      if (++facts.cpu_count == 1) facts.first_cpu_brand = std::string();
    } else if (key == "model name" && facts.cpu_count == 1 && facts.first_cpu_brand->empty()) {
      facts.first_cpu_brand = std::string(value);
    }
  });
}

std::string parse_os_release_version(std::string_view os_release) {
  std::string version;
  for_each_line(os_release, [&](std::string_view line) {
    if (!line.starts_with("VERSION_ID=")) return;
    // 11 is the length of "VERSION_ID=". One pair of matching quotes is then removed, so "24.04"
    // in quotes becomes 24.04; the size test keeps a lone quote from being taken for a pair.
    std::string_view value = trim(line.substr(11));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // A later assignment replaces an earlier one, as it would if a shell read the file.
    version = value;
  });
  return version;
}

MachineFacts read_machine_facts(const fs::path& root) {
  MachineFacts facts;
  facts.memory_bytes = parse_meminfo_total(read_small_file(root / "proc/meminfo"));
  parse_cpuinfo(read_small_file(root / "proc/cpuinfo"), facts);
  // Asks the running kernel, so this fact does not depend on `root`.
  facts.system_name = kernel_name();
  std::string os_release = read_small_file(root / "etc/os-release");
  if (os_release.empty()) os_release = read_small_file(root / "usr/lib/os-release");
  facts.system_version = parse_os_release_version(os_release);
  facts.nvidia_gpu = detect_nvidia_gpu(root);
  return facts;
}

}  // namespace kelt
