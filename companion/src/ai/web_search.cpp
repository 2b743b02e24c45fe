/*
 * Asks a search service for JSON results and turns them into short text lines. The address is
 * built from the configured one plus the escaped query, the body is collected in memory, and the
 * call's outcome, the HTTP status and the JSON shape are checked in that order. The first check
 * that fails fills `failure` and returns without lines.
 */
#include "ai/web_search.h"

#include <curl/curl.h>

#include "common/bounded_json.h"
#include "plain_text.h"

namespace companion {
namespace {

constexpr size_t kTitleChars = 150;
constexpr size_t kTextChars = 300;
constexpr size_t kAddressChars = 300;

// curl allocates the escaped copy, so it is released with curl_free once copied; a failed escape
// gives an empty string.
std::string escaped(const std::string& text) {
  char* out = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!out) return {};
  std::string result(out);
  curl_free(out);
  return result;
}

// Keeps parameters already in the configured address. A base ending in "/search/?language=es" with
// the query "a b" ends in "/search?language=es&q=a%20b&format=json".
std::string search_address(std::string base, const std::string& query) {
  const size_t query_start = base.find('?');
  std::string existing_query = query_start == std::string::npos ? "" : base.substr(query_start + 1);
  // The query part comes off first, so that trimming slashes and adding "/search" work on the path
  // alone.
  if (query_start != std::string::npos) base.resize(query_start);
  while (base.ends_with('/')) base.pop_back();
  if (!base.ends_with("/search")) base += "/search";
  std::string address = base + "?";
  if (!existing_query.empty()) address += existing_query + "&";
  return address + "q=" + escaped(query) + "&format=json";
}

std::string member_text(const kelt::Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

WebSearchLines search_web(const std::string& service_url, const std::string& query, size_t max_results,
                          const CallLimits& limits) {
  WebSearchLines found;
  std::string answer;
  OutgoingCall call{.url = search_address(service_url, query),
                    .method = "GET",
                    .headers = {"Accept: application/json"},
                    .body = {},
                    .limits = limits};
  const CallOutcome outcome = perform_call(call, {.on_head = {},
                                                  .on_body =
                                                      [&answer](std::string_view piece) {
                                                        answer.append(piece);
                                                        return true;
                                                      },
                                                  .keep_going = {}});
  // A failure counts even when a status has arrived, so a partly received body is not parsed.
  if (outcome.status == 0 || !outcome.failure.empty()) {
    found.failure = outcome.failure.empty() ? "sin respuesta" : outcome.failure;
    return found;
  }
  if (outcome.status != 200) {
    found.failure = "el buscador respondió HTTP " + std::to_string(outcome.status);
    return found;
  }
  auto body = kelt::parse_bounded_json(answer, {.max_depth = 64, .max_values = 200'000});
  if (!body || !body->is_object() || !body->contains("results") || !(*body)["results"].is_array()) {
    found.failure = "el buscador dio una respuesta que no se entiende";
    return found;
  }
  for (const auto& result : (*body)["results"]) {
    if (found.lines.size() >= max_results) break;
    if (!result.is_object()) continue;
    // Line breaks are dealt with before cutting, so the limit applies to the text as it will be
    // shown.
    const std::string title = cut_chars(one_line(member_text(result, "title")), kTitleChars);
    const std::string address = cut_chars(one_line(member_text(result, "url")), kAddressChars);
    const std::string text = cut_chars(one_line(member_text(result, "content")), kTextChars);
    // A result with nothing but an address is skipped and does not use up one of the `max_results`
    // places.
    if (title.empty() && text.empty()) continue;
    std::string line = "- Web: " + title;
    if (!address.empty()) line += " (" + address + ")";
    if (!text.empty()) line += ": " + text;
    found.lines.push_back(std::move(line));
  }
  return found;
}

}  // namespace companion
