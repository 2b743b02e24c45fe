// Slide decks the assistant drafts, answered as PowerPoint files.
#include "ppt_writer.h"
#include "plain_text.h"
#include "routes.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxDeckBodyBytes = 1024 * 1024;
// The messages below spell these limits out as numbers, so a changed limit needs its text changed
// too.
constexpr size_t kMaxTitleChars = 300;
constexpr size_t kMaxSlides = 100;
constexpr size_t kMaxBullets = 20;
constexpr size_t kMaxBulletChars = 1000;
constexpr size_t kMaxNotesChars = 10000;
constexpr size_t kMaxFileNameChars = 80;
constexpr const char* kPptxType = "application/vnd.openxmlformats-officedocument.presentationml.presentation";

Reply invalid(std::string message) { return error_reply(400, std::move(message)); }

// A title: text with something besides blanks, at most kMaxTitleChars characters. `owner`
// names what it belongs to, e.g. "la diapositiva 2".
Step<std::string> title_of(const kelt::Json& object, const std::string& owner) {
  const auto found = object.find("title");
  // A missing title, one of another type and a blank one share a message. The type test must come
  // before get_ref, which does not convert.
  if (found == object.end() || !found->is_string() ||
      found->get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos) {
    return std::unexpected(invalid("Falta el título (\"title\") de " + owner + "."));
  }
  const auto& title = found->get_ref<const std::string&>();
  if (char_count(title) > kMaxTitleChars) {
    return std::unexpected(invalid("El título de " + owner + " supera los 300 caracteres."));
  }
  return title;
}

// `number` counts from 1 and appears in the messages so that the user can find the slide. The
// first problem ends the check. Bullets and notes that are absent or null count as not given.
Step<DeckSlide> slide_of(const kelt::Json& value, size_t number) {
  const std::string label = "la diapositiva " + std::to_string(number);
  if (!value.is_object()) return std::unexpected(invalid("La diapositiva " + std::to_string(number) + " debe ser un objeto."));
  auto title = title_of(value, label);
  if (!title) return std::unexpected(std::move(title.error()));
  DeckSlide slide{.title = std::move(*title)};
  if (const auto bullets = value.find("bullets"); bullets != value.end() && !bullets->is_null()) {
    if (!bullets->is_array()) return std::unexpected(invalid("Los puntos (\"bullets\") de " + label + " deben ser una lista."));
    // The count is checked before any item is read, so an overlong list is refused at once.
    if (bullets->size() > kMaxBullets) {
      return std::unexpected(invalid("Hay más de 20 puntos en " + label + "."));
    }
    for (const auto& bullet : *bullets) {
      if (!bullet.is_string()) return std::unexpected(invalid("Cada punto de " + label + " debe ser texto."));
      if (char_count(bullet.get_ref<const std::string&>()) > kMaxBulletChars) {
        return std::unexpected(invalid("Un punto de " + label + " supera los 1000 caracteres."));
      }
      // Unlike a title, a bullet may be empty.
      slide.bullets.push_back(bullet.get<std::string>());
    }
  }
  if (const auto notes = value.find("speakerNotes"); notes != value.end() && !notes->is_null()) {
    if (!notes->is_string()) return std::unexpected(invalid("Las notas (\"speakerNotes\") de " + label + " deben ser texto."));
    if (char_count(notes->get_ref<const std::string&>()) > kMaxNotesChars) {
      return std::unexpected(invalid("Las notas de " + label + " superan los 10000 caracteres."));
    }
    slide.speaker_notes = notes->get<std::string>();
  }
  return slide;
}

Step<Deck> deck_of(const kelt::Json& body) {
  auto title = title_of(body, "la presentación");
  if (!title) return std::unexpected(std::move(title.error()));
  const auto slides = body.find("slides");
  if (slides == body.end() || !slides->is_array()) {
    return std::unexpected(invalid("Las diapositivas (\"slides\") deben ser una lista."));
  }
  // Tested before any slide is converted; an empty list is refused as well.
  if (slides->empty() || slides->size() > kMaxSlides) {
    return std::unexpected(invalid("La presentación debe tener entre 1 y 100 diapositivas."));
  }
  Deck deck{.title = std::move(*title)};
  for (const auto& value : *slides) {
    // A bad slide ends the loop, so the slides built so far give the position: with two done, the
    // next one is number 3.
    auto slide = slide_of(value, deck.slides.size() + 1);
    if (!slide) return std::unexpected(std::move(slide.error()));
    deck.slides.push_back(std::move(*slide));
  }
  return deck;
}

// Only characters every file system and Content-Disposition take as they are.
std::string file_name_for(std::string_view title) {
  // Each run of other bytes between plain characters becomes one underscore: "Plan 2025: ventas"
  // gives "Plan_2025_ventas.pptx". The loop goes byte by byte, so the two UTF-8 bytes of "ñ" also
  // make a single underscore and "Año" becomes "A_o".
  std::string name;
  bool gap = false;
  for (char c : title) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) {
      // A gap counts only once the name has begun, and is written only when a plain character
      // follows, so no underscore is added at either end.
      gap = !name.empty();
      continue;
    }
    if (name.size() >= kMaxFileNameChars) break;
    if (gap) name += '_';
    gap = false;
    name += c;
  }
  // A title without a single plain character, such as "¿?", falls back to "presentacion.pptx".
  return (name.empty() ? "presentacion" : name) + ".pptx";
}

Reply generate_ppt(Services& services, const http::Request& request) {
  // Any signed-in account may use this, not just the administrator. The session is checked before
  // the body is parsed.
  COMPANION_CHECK(authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(deck, deck_of(body));
  COMPANION_TRY(bytes, write_pptx(deck));
  // The title is still needed here for the file name, so the deck must not be moved into
  // write_pptx.
  return file_reply(std::move(bytes), kPptxType, file_name_for(deck.title));
}

}  // namespace

void add_slide_deck_routes(http::Server& server, Services& services) {
  // The handler borrows `services`, which must outlive the server. The last argument replaces the
  // server's default body cap for this route.
  server.Post("/api/generate/ppt", endpoint([&](const auto& r) { return generate_ppt(services, r); }),
              kMaxDeckBodyBytes);
}

}  // namespace companion
