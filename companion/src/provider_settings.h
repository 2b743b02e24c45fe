#pragma once
// The administrator's model provider settings as the service itself uses them: keys come
// back decrypted here and must never leave the process (no answer, no log line).
#include <optional>
#include <string>
#include <string_view>

#include "services.h"

namespace companion {

struct DefaultProvider {
  std::string provider = "ollama";
  std::string base_url = "http://127.0.0.1:11434";
  std::string model = "llama3";
  std::optional<std::string> api_key;
};

// The provider every user gets unless they choose one; the built-in local one until the
// administrator sets another, and also when the database cannot be read.
DefaultProvider default_provider(Services& services);
// The administrator's key for one of the proxied providers (openrouter, groq, gemini,
// anthropic, openai); nothing when none is saved or it cannot be decrypted.
std::optional<std::string> provider_key(Services& services, std::string_view provider);
// The search service the administrator set for web retrieval; "" when none.
std::string web_search_url(Services& services);

}  // namespace companion
