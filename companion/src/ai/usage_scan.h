#pragma once
// Token counts of a chat-completions answer passing through, whole or as an event stream:
// the provider's own `usage` when it sends one, else an estimate from the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "admin/token_usage.h"
#include "common/json.h"

namespace companion {

class ChatUsageScanner {
 public:
  explicit ChatUsageScanner(std::string prompt_text) : prompt_text_(std::move(prompt_text)) {}
  // Bytes of an event stream, in pieces cut anywhere.
  void feed_stream(std::string_view bytes);
  // A whole (not streamed) answer.
  void take_answer(const kelt::Json& answer);
  TokenCount result() const;

 private:
  void take_line(std::string_view line);

  std::string prompt_text_;
  std::string line_;
  bool skipping_long_line_ = false;
  std::int64_t answer_chars_ = 0;
  std::int64_t usage_in_ = -1;
  std::int64_t usage_out_ = -1;
};

// The texts of chat messages as a model reads them, for estimates.
std::string prompt_text_of(const kelt::Json& messages);

}  // namespace companion
