#pragma once
// Installing Ollama for the user: the release archive and its published checksum list are
// downloaded into a private temporary folder, the archive's SHA-256 is checked against the list,
// and only then is it unpacked (tar, argument list) into the user's own prefix. Nothing is left
// in the temporary folder, whatever the outcome.
#include <chrono>
#include <string>

#include "common/result.h"

namespace kelt {

struct OllamaInstallSettings {
  std::string archive_url;
  std::string checksum_url;
  std::string prefix;  // the archive's bin/ and lib/ land here
  std::chrono::seconds time_limit{900};
};

// Release addresses of Ollama and the prefix ~/.local; KELT_OLLAMA_ARCHIVE_URL,
// KELT_OLLAMA_CHECKSUM_URL and KELT_OLLAMA_PREFIX replace them.
OllamaInstallSettings ollama_install_settings();

// {"code": tar's exit code or null, "lines": its output lines}; an error when a download fails,
// the checksum is missing or does not match, or tar cannot start.
Result install_ollama(const OllamaInstallSettings& settings);

// The hex SHA-256 that a "sha256sum" listing gives for `file_name`, or "" when it lists none.
std::string checksum_for(std::string_view listing, std::string_view file_name);

}  // namespace kelt
