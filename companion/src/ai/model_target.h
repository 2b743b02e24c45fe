#pragma once
// Which wire protocol a provider speaks and where its requests go.
#include <optional>
#include <string>
#include <string_view>

namespace companion {

enum class ApiFamily { ollama, openai, anthropic, gemini };

struct ModelTarget {
  std::string provider;  // ollama, lmstudio, openai, anthropic, gemini, ... custom
  std::string base_url;
  std::string model;
  std::optional<std::string> api_key;
};

// Ollama, Anthropic and Gemini have their own protocols; every other provider, local or
// cloud, speaks OpenAI's chat completions.
ApiFamily api_family(std::string_view provider);
// Local servers need no key; every cloud provider does.
bool needs_key(std::string_view provider);
// "Ollama", "OpenAI", ... for messages.
std::string provider_label(std::string_view provider);

// The chat endpoint of a base URL, by family (a trailing "/v1" on the base is not repeated).
std::string chat_url(const ModelTarget& target);

}  // namespace companion
