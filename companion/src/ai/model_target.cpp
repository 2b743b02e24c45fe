/*
 * Maps a provider name to the protocol it speaks, the label shown in messages and the URL of a
 * chat request. chat_url picks the path by api_family, after without_suffix has cut a version
 * segment the base URL may already carry. A provider name found nowhere here counts as an
 * OpenAI-style service that needs a key.
 */
#include "ai/model_target.h"

#include <curl/curl.h>

#include <array>
#include <utility>

namespace companion {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kLabels{{
    {"ollama", "Ollama"},
    {"lmstudio", "LM Studio"},
    {"gpt4all", "GPT4All"},
    {"openai", "OpenAI"},
    {"anthropic", "Anthropic"},
    {"gemini", "Gemini"},
    {"groq", "Groq"},
    {"mistral", "Mistral"},
    {"deepseek", "DeepSeek"},
    {"xai", "xAI"},
    {"openrouter", "OpenRouter"},
    {"custom", "el proveedor personalizado"},
}};

// Trailing slashes go first, or the suffix would not be seen: "host/v1/" becomes "host/v1", then
// "host".
std::string without_suffix(std::string base, std::string_view suffix) {
  while (base.ends_with('/')) base.pop_back();
  if (base.ends_with(suffix)) base.resize(base.size() - suffix.size());
  return base;
}

// Escaping keeps the model name inside one path segment: "a/b" becomes "a%2Fb". If libcurl cannot
// escape it, the result is empty.
std::string path_escaped(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace

ApiFamily api_family(std::string_view provider) {
  if (provider == "ollama") return ApiFamily::ollama;
  if (provider == "anthropic") return ApiFamily::anthropic;
  if (provider == "gemini") return ApiFamily::gemini;
  return ApiFamily::openai;
}

bool needs_key(std::string_view provider) {
  return provider != "ollama" && provider != "lmstudio" && provider != "gpt4all" && provider != "custom";
}

std::string provider_label(std::string_view provider) {
  for (const auto& [name, label] : kLabels) {
    if (name == provider) return std::string(label);
  }
  // A name outside kLabels is shown as it came.
  return std::string(provider);
}

std::string chat_url(const ModelTarget& target) {
  switch (api_family(target.provider)) {
    case ApiFamily::ollama:
      return without_suffix(target.base_url, "/api") + "/api/chat";
    case ApiFamily::anthropic:
      return without_suffix(target.base_url, "/v1") + "/v1/messages";
    case ApiFamily::gemini:
      return without_suffix(target.base_url, "/v1beta") + "/v1beta/models/" + path_escaped(target.model) +
             ":generateContent";
    case ApiFamily::openai:
      break;
  }
  return without_suffix(target.base_url, "/v1") + "/v1/chat/completions";
}

}  // namespace companion
