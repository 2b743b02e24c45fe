#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace kelt {

Result read_file_content(const std::string& path);
// {size_bytes, modified_ms, is_file} of a path, links followed.
Result get_file_status(const std::string& path);
Result save_file_content(const std::string& path, const std::string& content);
Result replace_in_file(const std::string& path, const std::string& target, const std::string& replacement);
Result delete_file(const std::string& path);
Result get_home_dir();
Result reveal_in_finder(const std::string& path);

// Total size in bytes of the files below `folder`, links followed, cycles cut; never fails.
uint64_t get_dir_size(const std::filesystem::path& folder);

}  // namespace kelt
