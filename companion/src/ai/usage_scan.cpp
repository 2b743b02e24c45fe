/*
 * Counts the tokens of one chat-completions answer, preferring the provider's numbers and falling
 * back to an estimate from the text. Streamed bytes are gathered into lines, and each finished
 * data line is parsed as one event, while a whole answer is read in one go. Both paths add to the
 * same character count and overwrite the same two usage fields, which the result then chooses
 * between.
 */
#include "ai/usage_scan.h"

#include "common/bounded_json.h"

namespace companion {
namespace {

constexpr size_t kMaxLine = 1u << 20;

// -1 stands for a missing or non-integer count, which makes result() fall back to the estimate.
std::int64_t count_of(const kelt::Json& usage, const char* key) {
  const auto found = usage.find(key);
  return found != usage.end() && found->is_number_integer() ? found->get<std::int64_t>() : -1;
}

std::string text_of(const kelt::Json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string text;
  if (content.is_array()) {
    for (const auto& part : content) {
      if (part.is_object() && part.contains("text") && part["text"].is_string()) text += part["text"].get<std::string>();
    }
  }
  return text;
}

}  // namespace

std::string prompt_text_of(const kelt::Json& messages) {
  std::string text;
  if (!messages.is_array()) return text;
  for (const auto& message : messages) {
    if (message.is_object() && message.contains("content")) text += text_of(message["content"]);
  }
  return text;
}

// A piece without a newline waits in line_ for the next call, so "da" followed by "ta: {}\n" is
// read as one line.
void ChatUsageScanner::feed_stream(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!skipping_long_line_) {
      // Bounds the memory one line can take: a longer line is dropped whole, and the flag stays up
      // until its newline so that its tail is not read as a new line.
      if (line_.size() + piece.size() > kMaxLine) {
        skipping_long_line_ = true;
        line_.clear();
      } else {
        line_.append(piece);
      }
    }
    if (end == std::string_view::npos) return;
    if (!skipping_long_line_) take_line(line_);
    line_.clear();
    skipping_long_line_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void ChatUsageScanner::take_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!line.starts_with("data:")) return;
  line.remove_prefix(5);
  auto event = kelt::parse_bounded_json(line, {.max_depth = 64, .max_values = 10'000});
  // The closing `data: [DONE]` is not valid JSON and is passed over here like other unreadable
  // events.
  if (!event || !event->is_object()) return;
  if (const auto choices = event->find("choices"); choices != event->end() && choices->is_array()) {
    for (const auto& choice : *choices) {
      if (choice.is_object() && choice.contains("delta") && choice["delta"].is_object() && choice["delta"].contains("content"))
        answer_chars_ += static_cast<std::int64_t>(text_of(choice["delta"]["content"]).size());
    }
  }
  // Usage replaces earlier numbers instead of adding to them, and a null usage leaves them alone.
  if (const auto usage = event->find("usage"); usage != event->end() && usage->is_object()) {
    usage_in_ = count_of(*usage, "prompt_tokens");
    usage_out_ = count_of(*usage, "completion_tokens");
  }
}

void ChatUsageScanner::take_answer(const kelt::Json& answer) {
  if (!answer.is_object()) return;
  if (const auto choices = answer.find("choices"); choices != answer.end() && choices->is_array()) {
    for (const auto& choice : *choices) {
      if (choice.is_object() && choice.contains("message") && choice["message"].is_object() &&
          choice["message"].contains("content"))
        answer_chars_ += static_cast<std::int64_t>(text_of(choice["message"]["content"]).size());
    }
  }
  if (const auto usage = answer.find("usage"); usage != answer.end() && usage->is_object()) {
    usage_in_ = count_of(*usage, "prompt_tokens");
    usage_out_ = count_of(*usage, "completion_tokens");
  }
}

TokenCount ChatUsageScanner::result() const {
  // Both counts must be present; one alone is dropped in favour of the estimate.
  if (usage_in_ >= 0 && usage_out_ >= 0) return {usage_in_, usage_out_, false};
  // Four bytes of answer text count as one token, rounded up: 9 bytes give (9 + 3) / 4 = 3.
  return {estimate_tokens(prompt_text_), (answer_chars_ + 3) / 4, true};
}

}  // namespace companion
