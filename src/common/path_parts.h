#pragma once
#include <optional>
#include <string>

namespace kelt {

// The folder part of `path` as a path of its own: "a/b/c.txt" -> "a/b", "c.txt" -> "",
// "/c.txt" -> "/". Trailing separators do not count as a component; "/" and "" have no parent.
std::optional<std::string> parent_of(const std::string& path);

// `folder` joined with `name` by one separator ("a" + "x" -> "a/x", "a/" + "x" -> "a/x").
std::string join_path(const std::string& folder, std::string_view name);

}  // namespace kelt
