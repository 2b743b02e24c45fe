#pragma once
// Web retrieval through a search service the administrator runs or trusts: a SearXNG
// instance's JSON search.
#include <string>
#include <vector>

#include "ai/outgoing_call.h"

namespace companion {

struct WebSearchLines {
  std::vector<std::string> lines;  // "- Web: title (address): text", best first
  std::string failure;             // why there are none, "" when the search worked
};

// Searches `query` at `service_url` (the instance's address; "/search" is added unless it
// is already there) and answers at most `max_results` one-line results.
WebSearchLines search_web(const std::string& service_url, const std::string& query, size_t max_results,
                          const CallLimits& limits);

}  // namespace companion
