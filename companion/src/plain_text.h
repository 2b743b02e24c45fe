#pragma once
// Character-level helpers for user text that goes into prompts: counts and cuts by Unicode
// characters (never inside a UTF-8 sequence), and request members with character limits.
#include <string>
#include <string_view>
#include <vector>

#include "http_support.h"

namespace companion {

size_t char_count(std::string_view text);
// `text` without leading and trailing blanks (spaces, tabs, line breaks).
std::string trimmed(std::string_view text);
// At most `max_chars` characters of `text`; "…" marks a cut, within the limit.
std::string cut_chars(std::string_view text, size_t max_chars);
// Runs of whitespace (newlines too) as one space, without leading or trailing space.
std::string one_line(std::string_view text);
// The lines joined by newlines, at most `max_chars` characters: whole lines while they fit,
// then the next one cut (when a useful part of it fits), then nothing more.
std::string lines_within(const std::vector<std::string>& lines, size_t max_chars);
// A key under which two texts that differ only in case or spacing are equal.
std::string loose_key(std::string_view text);

// An optional string member: missing or null reads as "", anything but text is a 400, and so
// is text over `max_chars` characters.
Step<std::string> optional_text(const kelt::Json& body, const char* key, size_t max_chars);
// An optional boolean member: missing or null reads as false.
Step<bool> optional_flag(const kelt::Json& body, const char* key);

}  // namespace companion
