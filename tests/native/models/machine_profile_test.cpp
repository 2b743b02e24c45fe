/*
 * Checks how hardware facts become the JSON machine profile and how those facts are read from a
 * Linux file tree. One group of tests fills a MachineFacts by hand and inspects what
 * build_machine_profile makes of it, so rounding, classes and fallbacks are tested without
 * touching the host. The second group writes small proc, etc and sys trees under a ScratchDir and
 * passes that root to read_machine_facts. The last test runs the whole path on the real machine,
 * so it checks the shape of the result and values it can ask the system for.
 */
#include "models/machine_profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "models/model_commands.h"
#include "scratch_dir.h"

namespace {

using kelt::Json;
using kelt::MachineFacts;

constexpr double kGiB = 1073741824.0;

TEST(MachineProfile, MemoryClassesOnTheUnroundedSize) {
  // Both limits belong to the upper class: 7 is already medium and 15 is max. 6.9999999 and 14.999
  // would change class if the size were rounded first.
  const std::pair<double, const char*> cases[] = {
      {0, "mini"}, {6.99, "mini"}, {6.9999999, "mini"}, {7, "medium"}, {7.6, "medium"},
      {14.9, "medium"}, {14.999, "medium"}, {15, "max"}, {64, "max"}};
  for (const auto& [gib, category] : cases) EXPECT_EQ(kelt::memory_category(gib), category) << gib;
}

// The product is cut to whole bytes, so 7.6 GiB becomes 8160437862. The fields not set here keep
// their defaults, which is why callers add a graphics card themselves.
MachineFacts facts_with_memory(double gib) {
  MachineFacts facts;
  facts.memory_bytes = static_cast<uint64_t>(gib * kGiB);
  facts.first_cpu_brand = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  facts.cpu_count = 12;
  facts.system_name = "Linux";
  facts.system_version = "12";
  return facts;
}

TEST(MachineProfile, ProfileMembersInOrder) {
  // Comparing the dumped text fixes the member order as well as the values. 7.6 GiB is shown as 8.
  const Json profile = kelt::build_machine_profile(facts_with_memory(7.6));
  EXPECT_EQ(profile.dump(),
            R"({"ram_gb":8,"cpu_name":"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz","cpu_cores":12,)"
            R"("os_name":"Linux 12","is_apple_silicon":false,"has_nvidia_gpu":false,)"
            R"("gpu_name":"Gráficos Integrados","recommended_category":"medium"})");
}

TEST(MachineProfile, RoundingHalvesAwayFromZeroButClassOnTheRawValue) {
  // 6.5 and 14.5 tell this rounding from rounding halves to even, which would give 6 and 14.
  const std::pair<double, uint64_t> cases[] = {{6.5, 7}, {6.49, 6}, {14.5, 15}, {7.0, 7}, {0.4, 0}};
  for (const auto& [gib, rounded] : cases) {
    const Json profile = kelt::build_machine_profile(facts_with_memory(gib));
    EXPECT_EQ(profile["ram_gb"], rounded) << gib;
  }
  // The profile shows 7 for this machine, yet 6.5 is below the medium limit of 7.
  EXPECT_EQ(kelt::build_machine_profile(facts_with_memory(6.5))["recommended_category"], "mini");
  EXPECT_EQ(kelt::build_machine_profile(facts_with_memory(14.5))["recommended_category"], "medium");
}

TEST(MachineProfile, FallbacksWhenNothingCanBeRead) {
  const Json profile = kelt::build_machine_profile(MachineFacts{});
  EXPECT_EQ(profile["ram_gb"], 0);
  EXPECT_EQ(profile["cpu_name"], "CPU Desconocida");
  EXPECT_EQ(profile["cpu_cores"], 0);
  // The space that separates name and version stays even though the version is empty.
  EXPECT_EQ(profile["os_name"], "Unknown OS ");
  EXPECT_EQ(profile["recommended_category"], "mini");
}

TEST(MachineProfile, GraphicsNames) {
  MachineFacts apple = facts_with_memory(16);
  apple.first_cpu_brand = "Apple M2";
  EXPECT_EQ(kelt::build_machine_profile(apple)["is_apple_silicon"], true);
  EXPECT_EQ(kelt::build_machine_profile(apple)["gpu_name"], "Apple Unified Memory GPU");

  MachineFacts nvidia = facts_with_memory(32);
  nvidia.nvidia_gpu = "NVIDIA GeForce RTX 3060";
  EXPECT_EQ(kelt::build_machine_profile(nvidia)["has_nvidia_gpu"], true);
  EXPECT_EQ(kelt::build_machine_profile(nvidia)["gpu_name"], "NVIDIA GeForce RTX 3060");
  // An empty string still counts as a card found, only without a model name, so the generic name
  // is used. No card at all is an unset optional.
  nvidia.nvidia_gpu = "";
  EXPECT_EQ(kelt::build_machine_profile(nvidia)["gpu_name"], "NVIDIA");
}

TEST(MachineFacts, ReadFromSystemFiles) {
  ScratchDir root;
  // std::ofstream creates no parent folders, so this call has to precede the writes under proc.
  root.file("proc/meminfo");
  std::ofstream(root.path() / "proc/meminfo") << "MemTotal:        8160488 kB\nMemFree:  100 kB\n";
  std::ofstream(root.path() / "proc/cpuinfo")
      << "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n\n"
         "processor\t: 1\nmodel name\t: Other Brand\n\n";
  root.file("etc/os-release");
  std::ofstream(root.path() / "etc/os-release") << "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n";
  const auto gpu = root.folder("sys/bus/pci/devices/0000:01:00.0");
  std::ofstream(gpu / "vendor") << "0x10de\n";
  std::ofstream(gpu / "class") << "0x030000\n";

  const MachineFacts facts = kelt::read_machine_facts(root.path());
  // meminfo counts in units of 1024 bytes: 8160488 kB is 8356339712 bytes.
  EXPECT_EQ(facts.memory_bytes, 8160488ull * 1024);
  EXPECT_EQ(facts.first_cpu_brand, "Intel(R) Xeon(R) CPU");
  EXPECT_EQ(facts.cpu_count, 2u);
  EXPECT_EQ(facts.system_version, "12");
  // The PCI entry proves there is a card, but no driver file names it yet: the optional is set and
  // empty.
  EXPECT_EQ(facts.nvidia_gpu, "");

  std::ofstream(root.folder("proc/driver/nvidia/gpus/0000:01:00.0") / "information")
      << "Model: \t\t NVIDIA GeForce RTX 4090\nIRQ:   30\n";
  EXPECT_EQ(kelt::read_machine_facts(root.path()).nvidia_gpu, "NVIDIA GeForce RTX 4090");
}

TEST(MachineFacts, MissingFilesAndOtherHardware) {
  ScratchDir root;
  const auto audio = root.folder("sys/bus/pci/devices/0000:00:1f.3");
  std::ofstream(audio / "vendor") << "0x10de\n";
  std::ofstream(audio / "class") << "0x040300\n";  // an NVIDIA sound function, not a display
  std::ofstream(root.file("proc/cpuinfo")) << "processor\t: 0\nFeatures\t: fp asimd\n";  // no brand line
  const MachineFacts facts = kelt::read_machine_facts(root.path());
  EXPECT_EQ(facts.memory_bytes, 0u);
  EXPECT_EQ(facts.first_cpu_brand, "");
  // Processors are counted without help from a brand line, which this cpuinfo lacks.
  EXPECT_EQ(facts.cpu_count, 1u);
  EXPECT_EQ(facts.system_version, "");
  EXPECT_FALSE(facts.nvidia_gpu.has_value());
  EXPECT_EQ(kelt::parse_os_release_version("VERSION_ID=24.04\n"), "24.04");
  EXPECT_EQ(kelt::parse_os_release_version("VERSION_ID='3.19.1'"), "3.19.1");
}

TEST(MachineProfile, LiveMachine) {
  const auto r = kelt::get_system_specs();
  ASSERT_TRUE(r);
  const std::vector<std::string> keys = {"ram_gb", "cpu_name", "cpu_cores", "os_name",
                                         "is_apple_silicon", "has_nvidia_gpu", "gpu_name", "recommended_category"};
  std::vector<std::string> got;
  for (auto it = r->begin(); it != r->end(); ++it) got.push_back(it.key());
  EXPECT_EQ(got, keys);
  EXPECT_GT((*r)["ram_gb"].get<uint64_t>(), 0u);
  // The count is of configured processors, which can exceed those online.
  EXPECT_EQ((*r)["cpu_cores"], static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_CONF)));
  EXPECT_TRUE((*r)["os_name"].get<std::string>().starts_with("Linux "));
}

}  // namespace
