#pragma once
// Slide decks as PowerPoint files (.pptx), built in memory.
#include <string>
#include <vector>

#include "common/result.h"

namespace companion {

struct DeckSlide {
  std::string title;
  std::vector<std::string> bullets = {};
  std::string speaker_notes = {};
};

struct Deck {
  std::string title;
  std::vector<DeckSlide> slides = {};
};

// The bytes of a .pptx: a title slide with the deck's title, then one slide per entry, each
// with its speaker notes.
kelt::Expected<std::string> write_pptx(const Deck& deck);

// Text as XML character data: escaped, without the characters XML 1.0 forbids or broken UTF-8.
std::string xml_text(std::string_view text);

}  // namespace companion
