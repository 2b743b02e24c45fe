/*
 * A background thread sweeps the database for chats that have gone quiet, asks the default
 * provider for lasting facts about the user and stores them. For a chat with user text, a
 * transcript is built, the chat is marked as taken, the model is called, and the facts parsed from
 * its answer are saved together with a final mark. facts_taken_at holds the updated_at of the
 * version already read, which is how a changed chat becomes a candidate again. The loop and the
 * model call's callback both check stopping_, guarded by mutex_.
 */
#include "ai/fact_extraction.h"

#include <algorithm>
#include <optional>

#include "ai/chat_completion.h"
#include "common/bounded_json.h"
#include "log.h"
#include "memory_store.h"
#include "plain_text.h"
#include "provider_settings.h"
#include "utc_time.h"

namespace companion {
namespace {

constexpr int kChatsPerSweep = 5;
constexpr size_t kLastMessages = 40;
constexpr size_t kMaxTranscriptChars = 12000;
constexpr int kAnswerTokens = 400;
constexpr auto kPauseAfterFailure = std::chrono::minutes(5);

constexpr const char* kInstructions =
    "Lees una conversación entre un usuario y su asistente de programación. Extrae como máximo 3 datos "
    "duraderos sobre el usuario que convenga recordar en conversaciones futuras: sus preferencias, "
    "proyectos, herramientas, lenguajes o restricciones. No incluyas nada pasajero (la tarea del momento, "
    "errores ya resueltos) ni datos privados como claves o contraseñas. Escribe cada dato como una frase "
    "breve en el idioma del usuario. Responde solo con JSON: {\"facts\": [\"...\"]}, o {\"facts\": []} "
    "si no hay nada duradero.";

// "Usuario: ..." and "Asistente: ..." lines of the chat's last messages, newest kept when cut.
std::string transcript_of(const std::string& messages_json, bool& has_user_text) {
  has_user_text = false;
  auto messages = kelt::parse_bounded_json(messages_json);
  if (!messages || !messages->is_array()) return {};
  std::vector<std::string> lines;
  for (const auto& message : *messages) {
    if (!message.is_object()) continue;
    const std::string role = message.value("role", kelt::Json()).is_string() ? message["role"].get<std::string>() : "";
    const std::string text = message.value("text", kelt::Json()).is_string() ? message["text"].get<std::string>() : "";
    // This check comes before has_user_text is set, so an empty user message does not count as
    // user text.
    if (text.empty() || (role != "user" && role != "ai" && role != "assistant")) continue;
    has_user_text = has_user_text || role == "user";
    lines.push_back((role == "user" ? "Usuario: " : "Asistente: ") + text);
  }
  if (lines.size() > kLastMessages) lines.erase(lines.begin(), lines.end() - kLastMessages);
  std::string transcript;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // The blank line between messages is not counted in room, so the transcript can pass the limit
    // slightly; min() then gives 0 instead of letting the unsigned subtraction wrap. With 11,900
    // characters so far, the next older message is cut to 100.
    const size_t room = kMaxTranscriptChars - std::min(kMaxTranscriptChars, char_count(transcript));
    if (room < 40) break;
    transcript = cut_chars(*line, room) + (transcript.empty() ? "" : "\n\n") + transcript;
  }
  return transcript;
}

}  // namespace

std::vector<std::string> facts_in_answer(const std::string& answer) {
  std::vector<std::string> facts;
  // Spans the first { to the last }, which drops prose before and after. Another pair of braces in
  // the prose widens the span, and if that is not valid JSON the result is an empty list.
  const size_t open = answer.find('{');
  const size_t close = answer.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return facts;
  auto parsed = kelt::parse_bounded_json(std::string_view(answer).substr(open, close - open + 1),
                                         {.max_depth = 16, .max_values = 1000});
  if (!parsed || !parsed->is_object() || !parsed->contains("facts") || !(*parsed)["facts"].is_array()) return facts;
  for (const auto& item : (*parsed)["facts"]) {
    // Counts stored facts, so blank or non-text items do not use up one of the places.
    if (facts.size() >= kMaxFactsPerChat) break;
    if (!item.is_string()) continue;
    // one_line also drops the blanks at either end.
    const std::string fact = one_line(item.get<std::string>());
    if (!fact.empty()) facts.push_back(cut_chars(fact, kMaxFactChars));
  }
  return facts;
}

FactExtraction::FactExtraction(Services& services, std::chrono::seconds quiet_for)
    : services_(services), quiet_for_(quiet_for) {
  if (quiet_for_.count() > 0) thread_ = std::thread([this] { run(); });
}

FactExtraction::~FactExtraction() { stop(); }

void FactExtraction::stop() {
  {
    // Set under the mutex so run() cannot miss it between testing the flag and going to sleep. The
    // lock is dropped before join() because run() needs it to finish.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool FactExtraction::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void FactExtraction::run() {
  // Half the quiet time, held between 1 and 30 seconds: 10 s gives 5 s, 1 s gives 1 s, and 10
  // minutes give 30 s.
  const auto every = std::clamp<std::chrono::seconds>(quiet_for_ / 2, std::chrono::seconds(1), std::chrono::seconds(30));
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // sweep() calls stopping(), which locks the same non-recursive mutex, so holding it here would
    // deadlock.
    lock.unlock();
    const bool healthy = sweep();
    lock.lock();
    const std::chrono::steady_clock::duration pause = healthy ? every : std::max<std::chrono::steady_clock::duration>(every, kPauseAfterFailure);
    wake_.wait_for(lock, pause, [this] { return stopping_; });
  }
}

namespace {

// Marks the chat's current version as read (or, with `undo_from`, gives a mark back); false
// when another instance got there first or the chat changed meanwhile.
kelt::Expected<bool> mark_taken(Database& db, const Row& chat, std::optional<std::int64_t> undo_from) {
  KELT_TRY(tx, WriteTransaction::begin(db));
  std::int64_t changed = 0;
  if (undo_from) {
    // Takes the mark back only while facts_taken_at still equals undo_from. The value restored,
    // possibly NULL, comes from the row as it was read before marking.
    KELT_TRY(undone, tx->connection().run("UPDATE chats SET facts_taken_at = ? WHERE id = ? AND facts_taken_at = ?",
                                          {chat.is_null("facts_taken_at") ? SqlValue{nullptr} : SqlValue{chat.integer("facts_taken_at")},
                                           chat.text("id"), *undo_from}));
    changed = undone;
  } else {
    // The test and the update are one statement. With updated_at 5000 and no mark, the first
    // instance writes 5000 and changes one row; a second finds 5000 < 5000 false and changes none.
    // A chat edited since it was read fails updated_at = ?1.
    KELT_TRY(marked, tx->connection().run("UPDATE chats SET facts_taken_at = ?1 WHERE id = ?2 AND updated_at = ?1 AND "
                                          "(facts_taken_at IS NULL OR facts_taken_at < updated_at)",
                                          {chat.integer("updated_at"), chat.text("id")}));
    changed = marked;
  }
  KELT_CHECK(tx->commit());
  return changed > 0;
}

}  // namespace

bool FactExtraction::sweep() {
  const long long quiet_since = now_ms() - std::chrono::duration_cast<std::chrono::milliseconds>(quiet_for_).count();
  std::vector<Row> chats;
  {
    // The lease ends with this block, so it is not held during the slow model calls below.
    auto lease = services_.db.connection();
    if (!lease) return false;
    auto rows = (*lease)->query(
        "SELECT id, user_id, messages, updated_at, facts_taken_at FROM chats WHERE updated_at <= ? AND "
        "(facts_taken_at IS NULL OR facts_taken_at < updated_at) ORDER BY updated_at LIMIT ?",
        {static_cast<std::int64_t>(quiet_since), static_cast<std::int64_t>(kChatsPerSweep)});
    if (!rows) {
      log_line("memory extraction: " + rows.error());
      return false;
    }
    chats = std::move(*rows);
  }
  for (const auto& chat : chats) {
    if (stopping()) return true;
    bool has_user_text = false;
    const std::string transcript = transcript_of(chat.text("messages"), has_user_text);
    std::vector<std::string> facts;
    const std::int64_t user_id = chat.integer("user_id");
    // A chat without user text skips the model but is still marked below, so it does not come up
    // again until it changes.
    if (has_user_text) {
      const DefaultProvider provider = default_provider(services_);
      const ModelTarget target{provider.provider, provider.base_url, provider.model, provider.api_key};
      // Returns before the chat is marked, so it stays a candidate for a later sweep.
      if (needs_key(target.provider) && !target.api_key) return false;
      // Taken before the model is asked, so that of several instances sharing the database
      // only one asks about this version of the chat; given back when the model fails.
      auto taken = mark_taken(services_.db, chat, std::nullopt);
      if (!taken) {
        log_line("memory extraction: " + taken.error());
        return false;
      }
      if (!*taken) continue;
      auto answer = complete_chat(target, {{"system", kInstructions}, {"user", transcript}}, kAnswerTokens,
                                  services_.models.limits(), [this] { return !stopping(); });
      if (!answer) {
        log_line("memory extraction paused: " + answer.error().message);
        (void)mark_taken(services_.db, chat, chat.integer("updated_at"));
        return false;
      }
      record_token_usage(services_, user_id, provider.provider, answer->usage);
      facts = facts_in_answer(answer->content);
    }
    // The facts and the mark are committed in one transaction, opened only after the model has
    // answered, so it does not stay open during the call.
    auto began = WriteTransaction::begin(services_.db);
    if (!began) return false;
    WriteTransaction& transaction = **began;
    for (const auto& fact : facts) {
      if (auto stored = remember_fact(transaction.connection(), user_id, fact); !stored) {
        log_line("memory extraction: " + stored.error());
        return false;
      }
    }
    // The chat's own time is kept, so a later message makes it a candidate again.
    auto marked = transaction->run("UPDATE chats SET facts_taken_at = ? WHERE id = ?",
                                   {chat.integer("updated_at"), chat.text("id")});
    if (!marked || !transaction.commit()) return false;
  }
  return true;
}

}  // namespace companion
