/*
 * Turns the collected facts into the JSON profile, filling gaps with fallback names and making no
 * system calls of its own.
 */
#include "models/machine_profile.h"

#include <cmath>

#include "common/utf8.h"

namespace kelt {

std::string memory_category(double gib) {
  if (gib < 7.0) return "mini";
  if (gib < 15.0) return "medium";
  return "max";
}

Json build_machine_profile(const MachineFacts& facts) {
  const double gib = static_cast<double>(facts.memory_bytes) / 1073741824.0;
  const std::string cpu_name = facts.first_cpu_brand ? to_utf8_lossy(*facts.first_cpu_brand) : "CPU Desconocida";
  const bool apple_silicon = cpu_name.find("Apple") != std::string::npos;
  std::string gpu_name = "Gráficos Integrados";
  // Apple wins over NVIDIA for the name only; has_nvidia_gpu below still reports the card. An
  // empty NVIDIA model falls back to the vendor name.
  if (apple_silicon)
    gpu_name = "Apple Unified Memory GPU";
  else if (facts.nvidia_gpu)
    gpu_name = facts.nvidia_gpu->empty() ? "NVIDIA" : to_utf8_lossy(*facts.nvidia_gpu);

  Json profile = Json::object();
  // Rounded for display, while the category uses the exact size: 6.9 GiB shows as 7 but is still
  // "mini".
  profile["ram_gb"] = static_cast<uint64_t>(std::llround(gib));
  profile["cpu_name"] = cpu_name;
  profile["cpu_cores"] = facts.cpu_count;
  profile["os_name"] = to_utf8_lossy(facts.system_name.value_or("Unknown OS") + " " + facts.system_version);
  profile["is_apple_silicon"] = apple_silicon;
  profile["has_nvidia_gpu"] = facts.nvidia_gpu.has_value();
  profile["gpu_name"] = gpu_name;
  profile["recommended_category"] = memory_category(gib);
  return profile;
}

}  // namespace kelt
