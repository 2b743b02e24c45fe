// Long-term memory entries and the retrieval that turns a question into context from the
// user's own memory and chats.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "ai/web_search.h"
#include "memory_store.h"
#include "owned_records.h"
#include "plain_text.h"
#include "provider_settings.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxQueryChars = 1000;
// Enough words for any real question; more would only make the search slower.
constexpr size_t kMaxQueryTerms = 32;
constexpr int kSearchHits = 5;
constexpr size_t kSnippetChars = 300;
constexpr size_t kMaxContextChars = 4000;
constexpr const char* kNoWebSearch = "- Búsqueda web: no configurada en el servicio.";
constexpr size_t kWebHits = 3;
constexpr size_t kMaxWebChars = 1500;
// A question waits for the search: a slow search service must not hold it long.
const CallLimits kWebSearchLimits{.connect = std::chrono::seconds(5),
                                  .idle = std::chrono::seconds(8),
                                  .total = std::chrono::seconds(10),
                                  .max_bytes = 2u << 20};

const OwnedRecords kMemories{.select_one = "SELECT id, key_fact, created_at FROM memories WHERE id = ? AND user_id = ?",
                             .not_found = "Recuerdo no encontrado."};

kelt::Json memory_json(const Row& row) {
  return {{"_id", std::to_string(row.integer("id"))},
          {"keyFact", row.text("key_fact")},
          {"createdAt", iso_time(row.integer("created_at"))}};
}

Reply add_memory(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  const auto found = body.find("keyFact");
  if (found == body.end() || !found->is_string()) {
    return error_reply(400, "Indica el dato que quieres recordar en \"keyFact\" (texto).");
  }
  const std::string fact = trimmed(found->get<std::string>());
  if (fact.empty()) return error_reply(400, "El dato que quieres recordar no puede estar vacío.");
  if (char_count(fact) > kMaxFactChars) {
    return error_reply(400, "El dato que quieres recordar admite como máximo 500 caracteres.");
  }

  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(stored, remember_fact(db, session.user.id, fact));
    return json_reply(stored.created ? 201 : 200, memory_json(stored.row));
  });
}

Reply delete_memory(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  const std::string text = request.matches[1];
  std::int64_t id = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (problem != std::errc() || end != text.data() + text.size() || id <= 0) return error_reply(404, kMemories.not_found);
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    COMPANION_CHECK(kMemories.require_changed(
        db.run("DELETE FROM memories WHERE id = ? AND user_id = ?", {id, session.user.id})));
    return message_reply("Recuerdo eliminado.");
  });
}

size_t utf8_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// Letters and digits; punctuation such as ¿ ¡ « » … — “ ” separates words like ASCII does.
bool word_character(std::string_view character) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(character[i]); };
  if (character.size() == 1) return std::isalnum(byte(0)) != 0;
  if (character.size() == 2 && byte(0) == 0xC2) return false;                          // U+0080..U+00BF
  if (character.size() == 2 && byte(0) == 0xC3) return byte(1) != 0x97 && byte(1) != 0xB7;  // × ÷
  if (character.size() == 3 && byte(0) == 0xE2 && (byte(1) == 0x80 || byte(1) == 0x81)) return false;  // U+2000..U+207F
  return true;
}

// Words that any question has; matching on them alone would bring back unrelated chats.
bool filler_word(const std::string& key) {
  static const std::set<std::string> kFiller = {
      "a",    "al",   "algo", "an",  "and",  "are", "como", "cómo", "con",  "cual", "cuál", "de",  "del",  "do",
      "donde", "dónde", "el", "en",   "es",   "esta", "está", "este", "esto", "for",  "hay", "how", "i",    "in",
      "is",   "it",   "la",   "las", "le",   "lo",  "los",  "me",   "mi",   "my",   "of",  "on",  "or",   "o",
      "para", "pero", "por",  "que", "qué",  "se",  "si",   "sin",  "su",   "the",  "to",  "tu",  "u",    "un",
      "una",  "uno",  "what", "with", "y",   "ya",  "yo"};
  return kFiller.contains(key);
}

// The words of the user's query that are worth searching for: filler words count only when
// the query has nothing else. Empty when the query has no words.
std::vector<std::string> search_words(std::string_view query) {
  std::vector<std::string> words;
  std::set<std::string> seen;
  std::string word;
  const auto flush = [&] {
    if (!word.empty() && words.size() < kMaxQueryTerms && seen.insert(loose_key(word)).second) words.push_back(word);
    word.clear();
  };
  for (size_t at = 0; at < query.size();) {
    const size_t length = utf8_length(query[at]);
    const std::string_view character = query.substr(at, length);
    at += length;
    if (word_character(character)) {
      word += character;
    } else {
      flush();
    }
  }
  flush();
  const bool only_filler = std::all_of(words.begin(), words.end(), [](const auto& w) { return filler_word(loose_key(w)); });
  std::erase_if(words, [&](const auto& w) { return !only_filler && filler_word(loose_key(w)); });
  return words;
}

// Each word quoted as a literal of the engine's query language, joined by OR: whatever the
// query holds (NEAR, *, quotes, OR, -, :, column names) is matched as plain words, never run
// as query syntax. FTS5 quotes with "" doubled; tsquery with '' doubled and \ escaped.
std::string search_expression(Dialect dialect, const std::vector<std::string>& words) {
  const char quote = dialect == Dialect::sqlite ? '"' : '\'';
  std::string expression;
  for (const auto& w : words) {
    std::string quoted(1, quote);
    for (char c : w) {
      if (c == quote) quoted += c;
      if (c == '\\' && dialect == Dialect::postgresql) quoted += c;
      quoted += c;
    }
    expression += (expression.empty() ? "" : dialect == Dialect::sqlite ? " OR " : " | ") + quoted + quote;
  }
  return expression;
}

// The best hits among the user's memories and chats, best first, as context lines. Titles
// weigh twice the messages; another user's rows never join.
Step<std::vector<std::string>> search_lines(Connection& db, std::int64_t user_id, const std::vector<std::string>& words) {
  static const std::string kSqliteSearch =
      "SELECT 'memory' AS kind, m.key_fact AS title, '' AS snippet, bm25(memories_fts) AS score "
      "  FROM memories_fts JOIN memories m ON m.id = memories_fts.rowid "
      " WHERE memories_fts MATCH ?1 AND m.user_id = ?2 "
      "UNION ALL "
      "SELECT 'chat', c.title, snippet(chats_fts, 2, '', '', '…', 48), bm25(chats_fts, 0.0, 2.0, 1.0) "
      "  FROM chats_fts JOIN chats c ON c.rowid = chats_fts.rowid AND c.id = chats_fts.chat_id "
      " WHERE chats_fts MATCH ?1 AND c.user_id = ?2 "
      "ORDER BY score LIMIT " + std::to_string(kSearchHits);
  // Ranked first, and only the few hits kept get a snippet cut from their text.
  static const std::string kPostgresSearch =
      "WITH q AS (SELECT to_tsquery('simple', search_fold(?1)) AS query), "
      "hits AS ("
      "  SELECT 'memory' AS kind, m.key_fact AS title, NULL AS messages, -ts_rank(m.search, q.query) AS score "
      "    FROM memories m, q WHERE m.search @@ q.query AND m.user_id = ?2 "
      "  UNION ALL "
      "  SELECT 'chat', c.title, c.messages, -ts_rank('{0, 0, 0.5, 1}', c.search, q.query) "
      "    FROM chats c, q WHERE c.search @@ q.query AND c.user_id = ?2 "
      "  ORDER BY score LIMIT " + std::to_string(kSearchHits) + ") "
      "SELECT kind, title, CASE WHEN kind = 'chat' THEN ts_headline('simple', coalesce(chat_text(messages), ''), q.query, "
      "'StartSel=\"\", StopSel=\"\", MaxWords=48, MinWords=16, FragmentDelimiter=…, MaxFragments=1') ELSE '' END AS snippet "
      "  FROM hits, q ORDER BY score";
  const std::string expression = search_expression(db.dialect(), words);
  auto rows = as_step(db.query(db.dialect() == Dialect::sqlite ? kSqliteSearch : kPostgresSearch, {expression, user_id}));
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<std::string> lines;
  for (const auto& row : *rows) {
    if (row.text("kind") == "memory") {
      lines.push_back("- Memoria: " + cut_chars(one_line(row.text("title")), kMaxFactChars));
    } else {
      lines.push_back("- Chat \"" + cut_chars(one_line(row.text("title")), 200) +
                      "\": " + cut_chars(one_line(row.text("snippet")), kSnippetChars));
    }
  }
  return lines;
}

std::vector<std::string> web_lines(Services& services, const std::string& query) {
  const std::string service_url = web_search_url(services);
  if (service_url.empty()) return {kNoWebSearch};
  const WebSearchLines found = search_web(service_url, trimmed(query), kWebHits, kWebSearchLimits);
  if (!found.failure.empty()) return {"- Búsqueda web: no disponible (" + cut_chars(one_line(found.failure), 200) + ")."};
  if (found.lines.empty()) return {"- Búsqueda web: sin resultados."};
  return found.lines;
}

Reply rag_search(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(query, optional_text(body, "query", kMaxQueryChars));
  COMPANION_TRY(use_web, optional_flag(body, "useWeb"));
  COMPANION_TRY(use_memory, optional_flag(body, "useMemory"));
  const kelt::Json empty = {{"context", ""}};
  if (trimmed(query).empty() || (!use_web && !use_memory)) return json_reply(200, empty);

  std::vector<std::string> lines;
  if (use_memory) {
    if (const auto words = search_words(query); !words.empty()) {
      COMPANION_TRY(lease, services.db.connection());
      COMPANION_TRY(hits, search_lines(*lease, session.user.id, words));
      lines = std::move(hits);
    }
  }
  // The web lines are never the ones cut away.
  const std::string web = use_web ? lines_within(web_lines(services, query), kMaxWebChars) : "";
  std::string context = lines_within(lines, kMaxContextChars - (web.empty() ? 0 : char_count(web) + 1));
  if (!web.empty()) context += (context.empty() ? "" : "\n") + web;
  return json_reply(200, {{"context", std::move(context)}});
}

}  // namespace

void add_memory_routes(http::Server& server, Services& services) {
  server.Post("/api/memory", endpoint([&](const auto& r) { return add_memory(services, r); }));
  server.Delete(R"(/api/memory/([^/]+))", endpoint([&](const auto& r) { return delete_memory(services, r); }));
  server.Post("/api/rag/search", endpoint([&](const auto& r) { return rag_search(services, r); }));
}

}  // namespace companion
