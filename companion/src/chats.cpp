// Saved chats and long-term memory. Every record belongs to one user; another user's id is
// answered exactly like an id that does not exist.
#include "owned_records.h"
#include "routes.h"
#include "secrets.h"
#include "sessions.h"

namespace companion {
namespace {

// Applied to titles that arrive through update_chat; a title derived from a message is cut by
// kTitleFromMessageChars instead.
constexpr size_t kMaxTitleBytes = 200;
constexpr size_t kTitleFromMessageChars = 60;

// The first characters of the opening message, never cutting a UTF-8 sequence.
std::string title_from(std::string_view message) {
  // First pass: runs of blanks shrink to one space, so "  Hola\n\n mundo " becomes "Hola mundo".
  std::string text;
  bool space = false;
  for (char c : message) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank) {
      // A blank is only remembered here and written before the next visible character, which drops
      // leading and trailing blanks.
      space = !text.empty();
      continue;
    }
    if (space) text += ' ';
    space = false;
    text += c;
  }
  // Second pass: bytes of the form 10xxxxxx continue a character and are not counted. The loop
  // stops on the lead byte of the 61st character, so cut is a byte offset on a character boundary;
  // with 60 characters or fewer it reaches text.size().
  size_t chars = 0, cut = 0;
  for (; cut < text.size(); ++cut) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && chars++ == kTitleFromMessageChars) break;
  }
  // The ellipsis comes on top of the 60 characters kept, and a text of exactly 60 stays as it is.
  if (cut < text.size()) text = text.substr(0, cut) + "…";
  return text.empty() ? "Chat nuevo" : text;
}

// Parses without exceptions: stored text that is not valid JSON reads as an empty list, so one bad
// tags value does not fail a whole listing.
kelt::Json parsed(const std::string& stored) {
  auto value = kelt::Json::parse(stored, nullptr, false);
  return value.is_discarded() ? kelt::Json::array() : value;
}

// Row mapper for list_chats. Columns are read by name and a missing one throws, so the SELECT
// there must keep supplying these five.
kelt::Json chat_summary(const Row& row) {
  return {{"_id", row.text("id")},
          {"title", row.text("title")},
          {"tags", parsed(row.text("tags"))},
          {"createdAt", iso_time(row.integer("created_at"))},
          {"updatedAt", iso_time(row.integer("updated_at"))}};
}

// The whole chat. The messages column only ever holds an array we serialised ourselves, so
// it goes out as stored instead of being parsed again.
Reply chat_reply(int status, const Row& row) {
  const kelt::Json head = {{"_id", row.text("id")}, {"title", row.text("title")}, {"tags", parsed(row.text("tags"))}};
  // The replace handler substitutes invalid UTF-8, which would otherwise make dump throw.
  std::string text = head.dump(-1, ' ', false, kelt::Json::error_handler_t::replace);
  // Drops the closing brace so the remaining members can be appended as text; head is never empty,
  // so the comma that follows is valid.
  text.pop_back();
  text += ",\"messages\":" + row.text("messages") + ",\"createdAt\":\"" + iso_time(row.integer("created_at")) +
          "\",\"updatedAt\":\"" + iso_time(row.integer("updated_at")) + "\"}";
  Reply reply{status, nullptr, std::move(text)};
  return reply;
}

// The history lists the chat touched last first; two writes within one millisecond must
// still keep their order, so a touch is always later than the user's previous one.
const std::string kLaterThanAnyOther =
    "(SELECT MAX(later) FROM (SELECT ? AS later UNION ALL SELECT MAX(updated_at) + 1 FROM chats WHERE user_id = ?) AS candidates)";

// The columns must cover what chat_reply reads by name, and the placeholders take the chat id
// first, then the user id.
const OwnedRecords kChats{
    .select_one = "SELECT id, title, tags, created_at, updated_at, messages FROM chats WHERE id = ? AND user_id = ?",
    .not_found = "Chat no encontrado."};

// Chats with equal updated_at fall back to rowid, newest row first, which keeps the order stable.
Reply list_chats(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return list_owned(services, session.user.id,
                    "SELECT id, title, tags, created_at, updated_at FROM chats WHERE user_id = ? "
                    "ORDER BY updated_at DESC, rowid DESC",
                    chat_summary);
}

// The first message supplies just the title: the chat starts with an empty message list, and
// messages are stored through update_chat.
Reply create_chat(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(first_message, required_text(body, "firstMessage", kMaxBodyBytes));
  const std::string id = random_hex(12);
  const auto now = now_ms();
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    // The last two parameters feed kLaterThanAnyOther. With now = 1000 and the user's latest chat
    // also at 1000, the candidates are 1000 and 1001, so 1001 is stored. For a user's first chat
    // the second candidate is NULL, which MAX ignores, and now is used.
    COMPANION_CHECK(db.run(
        "INSERT INTO chats (id, user_id, title, tags, messages, created_at, updated_at) VALUES (?, ?, ?, '[]', '[]', ?, " +
            kLaterThanAnyOther + ")",
        {id, session.user.id, title_from(first_message), now, now, session.user.id}));
    // Read back inside the same transaction because updated_at was computed in SQL and may differ
    // from now.
    COMPANION_TRY(chat, kChats.reread(db, id, session.user.id, "new chat vanished"));
    return chat_reply(201, chat);
  });
}

Reply get_chat(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(chat, kChats.find(db, std::string(request.matches[1]), session.user.id));
    return chat_reply(200, chat);
  });
}

// Replaces the messages, the title or both. The body is checked in full before the write
// transaction starts, so a malformed request never queues for the write lock.
Reply update_chat(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  const std::string id = request.matches[1];
  std::optional<std::string> messages;
  std::optional<std::string> title;
  // Checks the shape alone: a list whose elements are objects, whatever they contain. An empty
  // list passes and clears the chat's messages.
  if (auto found = body.find("messages"); found != body.end()) {
    const bool records = found->is_array() && std::all_of(found->begin(), found->end(), [](const auto& m) {
                           return m.is_object();
                         });
    if (!records) return error_reply(400, "El campo \"messages\" debe ser una lista de mensajes.");
    // This serialised array is what chat_reply later splices into its answer unparsed, so anything
    // else written to the column would break the JSON sent out.
    messages = found->dump(-1, ' ', false, kelt::Json::error_handler_t::replace);
  }
  if (body.contains("title")) {
    COMPANION_TRY(new_title, required_text(body, "title", kMaxTitleBytes));
    title = std::move(new_title);
  }
  // Tests whether a field was sent, not whether it is empty: "messages": [] is held as "[]" and
  // counts as present.
  if (!messages && !title) return error_reply(400, "Indica \"messages\" o \"title\".");

  return in_write_transaction(services, [&](Connection& db) -> Reply {
    const auto now = now_ms();
    if (messages) {
      // An unknown id or another user's chat matches no row, so require_changed receives a count
      // of zero.
      COMPANION_CHECK(kChats.require_changed(
          db.run("UPDATE chats SET messages = ?, updated_at = " + kLaterThanAnyOther + " WHERE id = ? AND user_id = ?",
                 {*messages, now, session.user.id, id, session.user.id})));
    }
    if (title) {
      // When both fields are sent, this statement sees the time the first one wrote: with now =
      // 1000 and older chats at 900, the first stores 1000 and this one 1001.
      COMPANION_CHECK(kChats.require_changed(
          db.run("UPDATE chats SET title = ?, updated_at = " + kLaterThanAnyOther + " WHERE id = ? AND user_id = ?",
                 {*title, now, session.user.id, id, session.user.id})));
    }
    COMPANION_TRY(chat, kChats.reread(db, id, session.user.id, "updated chat vanished"));
    return chat_reply(200, chat);
  });
}

Reply delete_chat(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return in_write_transaction(services, [&](Connection& db) -> Reply {
    // The user id is part of the condition, so no separate ownership query is needed before
    // deleting.
    COMPANION_CHECK(kChats.require_changed(
        db.run("DELETE FROM chats WHERE id = ? AND user_id = ?", {std::string(request.matches[1]), session.user.id})));
    return message_reply("Chat eliminado.");
  });
}

Reply list_memories(Services& services, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return with_connection(services, [&](Connection& db) -> Reply {
    COMPANION_TRY(rows,
                  db.query("SELECT id, key_fact, created_at FROM memories WHERE user_id = ? ORDER BY id", {session.user.id}));
    // Starts as an array so that a user without memories gets [] rather than null.
    kelt::Json memories = kelt::Json::array();
    for (const auto& row : rows) {
      // The integer key goes out as a string, the same JSON type as a chat's "_id".
      memories.push_back({{"_id", std::to_string(row.integer("id"))},
                          {"keyFact", row.text("key_fact")},
                          {"createdAt", iso_time(row.integer("created_at"))}});
    }
    return json_reply(200, kelt::Json{{"memories", std::move(memories)}});
  });
}

}  // namespace

// The handlers capture services by reference, so it must outlive the server's use of these routes.
void add_chat_routes(http::Server& server, Services& services) {
  server.Get("/api/chats", endpoint([&](const auto& r) { return list_chats(services, r); }));
  server.Post("/api/chats", endpoint([&](const auto& r) { return create_chat(services, r); }), kMaxBodyBytes);
  // The group takes a single path segment, which the handlers read as request.matches[1].
  server.Get(R"(/api/chats/([^/]+))", endpoint([&](const auto& r) { return get_chat(services, r); }));
  server.Put(R"(/api/chats/([^/]+))", endpoint([&](const auto& r) { return update_chat(services, r); }), kMaxBodyBytes);
  server.Delete(R"(/api/chats/([^/]+))", endpoint([&](const auto& r) { return delete_chat(services, r); }));
  server.Get("/api/memory", endpoint([&](const auto& r) { return list_memories(services, r); }));
}

}  // namespace companion
