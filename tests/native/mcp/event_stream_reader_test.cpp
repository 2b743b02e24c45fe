/*
 * Feeds an event-stream parser text in chosen pieces and compares the events it reports, each
 * flattened to "name|data".
 */
#include "mcp/event_stream_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelt {
namespace {

// One reader takes all the pieces, so unfinished lines carry over; a refused piece adds "OVER" and
// feeding goes on.
std::vector<std::string> read_all(const std::vector<std::string>& pieces, size_t max = 1024) {
  EventStreamReader reader(max);
  std::vector<std::string> out;
  for (const auto& p : pieces)
    if (!reader.feed(p, [&](const StreamEvent& e) { out.push_back(e.name + "|" + e.data); })) out.push_back("OVER");
  return out;
}

TEST(EventStreamReader, JoinsFieldsAcrossPiecesAndLineEnds) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> events;
  };
  // The space after a colon is optional, and several data lines join with a newline: "1" and "2"
  // give "1\n2".
  const std::vector<Case> cases = {
      {{"data: {\"a\":1}\n\n"}, {"message|{\"a\":1}"}},
      {{"da", "ta: x\r", "\n\r\n"}, {"message|x"}},
      {{": keep-alive\n\nevent: ping\ndata: 1\ndata:2\n\n"}, {"ping|1\n2"}},
      {{"id: 7\nretry: 10\n\n", "data: y\n"}, {}},  // no data, then an unfinished event
      {{"data: a\n\ndata: b\n\n"}, {"message|a", "message|b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.pieces), c.events);
}

TEST(EventStreamReader, RefusesAnEventOrLinePastTheLimit) {
  // The first line has 46 bytes against a limit of 32. The short piece after it is refused too:
  // the reader does not recover.
  EXPECT_EQ(read_all({"data: " + std::string(40, 'x') + "\n", "data: z\n\n"}, 32), (std::vector<std::string>{"OVER", "OVER"}));
  EXPECT_EQ(read_all({std::string(40, 'x')}, 32), (std::vector<std::string>{"OVER"}));
}

}  // namespace
}  // namespace kelt
