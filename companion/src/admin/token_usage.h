#pragma once
// Model tokens each account spends, per provider and UTC day, for the administrator's view.
#include <cstdint>
#include <string_view>

#include "services.h"

namespace companion {

struct TokenCount {
  std::int64_t in = 0;
  std::int64_t out = 0;
  bool estimated = false;  // the provider gave no usage figures; counted from the text instead
};

// Adds one model request to the account's totals. A failure is logged, never raised: losing
// a count must not fail the answer the user is waiting for.
void record_token_usage(Services& services, std::int64_t user_id, std::string_view provider, const TokenCount& count);

// The usual estimate when a provider reports nothing: about four characters a token.
std::int64_t estimate_tokens(std::string_view text);

}  // namespace companion
