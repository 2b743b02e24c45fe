#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kelt {

// What the machine profile is built from; read from the system by read_machine_facts.
struct MachineFacts {
  uint64_t memory_bytes = 0;
  std::optional<std::string> first_cpu_brand;  // nullopt when no processor is listed
  unsigned cpu_count = 0;
  std::optional<std::string> system_name;  // kernel name ("Linux")
  std::string system_version;              // distribution version, "" when unknown
  std::optional<std::string> nvidia_gpu;   // model name ("" when the driver does not say)
};

// "mini" below 7 GiB, "medium" below 15 GiB, else "max"; on the unrounded size.
std::string memory_category(double gib);

// The profile object, members in their fixed order.
Json build_machine_profile(const MachineFacts& facts);

// Parsers of the files the facts come from (contents given as text).
uint64_t parse_meminfo_total(std::string_view meminfo);
void parse_cpuinfo(std::string_view cpuinfo, MachineFacts& facts);
std::string parse_os_release_version(std::string_view os_release);

// Reads /proc, /etc/os-release and /sys below `root` ("/" on a live system). Never fails.
MachineFacts read_machine_facts(const std::filesystem::path& root);

}  // namespace kelt
