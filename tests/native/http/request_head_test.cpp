/*
 * Feeds text to parse_request_head and checks the state, the parsed request and the status that
 * come back. Without its closing blank line a head is incomplete; with it, the head is either
 * complete or invalid, and an invalid one carries the HTTP status to answer with. The size limit
 * is an exception, since it can reject a head whose end has not arrived yet.
 */
#include "http/request_head.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kelt::http::parse_request_head;
using State = kelt::http::RequestHead::State;

TEST(RequestHead, ReadsAWholeHead) {
  const std::string text =
      "POST /api/chats/a%20b?client=x%2By&flag&q=a+b HTTP/1.1\r\nHost: 127.0.0.1\r\ncontent-length: 12\r\n"
      "Expect: 100-continue\r\n\r\n{\"body\":1}";
  auto head = parse_request_head(text);
  ASSERT_EQ(head.state, State::complete);
  // Counts the blank line as well, so it is the offset at which the body starts.
  EXPECT_EQ(head.consumed, text.find("{"));
  EXPECT_EQ(head.request.method, "POST");
  EXPECT_EQ(head.request.path, "/api/chats/a b");
  // In the query %2B decodes to a plus sign while a bare + means a space: "x%2By" gives "x+y" and
  // "a+b" gives "a b".
  EXPECT_EQ(head.request.get_param_value("client"), "x+y");
  EXPECT_EQ(head.request.get_param_value("q"), "a b");
  // A name without an equals sign still counts as a parameter.
  EXPECT_TRUE(head.request.params.contains("flag"));
  EXPECT_EQ(head.request.get_header_value("CONTENT-LENGTH"), "12");
  EXPECT_EQ(head.content_length, 12u);
  EXPECT_TRUE(head.keep_alive);
  EXPECT_TRUE(head.expect_continue);
}

TEST(RequestHead, WaitsForTheBlankLine) {
  // Empty input is incomplete too, not an error. The last part has a full header line but lacks
  // the empty line after it.
  for (const char* part : {"", "GE", "GET / HTTP/1.1", "GET / HTTP/1.1\r\nHost: x\r\n"}) {
    EXPECT_EQ(parse_request_head(part).state, State::incomplete) << part;
  }
}

// HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes it unless told to keep
// it. Connection is read as a comma-separated list without regard to case, so "TE, Close" closes.
TEST(RequestHead, KeepAliveFollowsVersionAndConnection) {
  struct Case {
    const char* text;
    bool keep_alive;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: TE, Close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    auto head = parse_request_head(c.text);
    ASSERT_EQ(head.state, State::complete) << c.text;
    EXPECT_EQ(head.keep_alive, c.keep_alive) << c.text;
  }
}

// Anything two parsers could read two ways is refused with the status given.
TEST(RequestHead, RefusesAmbiguousOrMalformedHeads) {
  // A repeated Content-Length is refused even when both values agree, and Transfer-Encoding gives
  // 501 with or without a length beside it.
  struct Case {
    // A std::string, because one case contains a zero byte that would cut a C string short; that
    // case takes its length from sizeof, less the terminator.
    std::string text;
    int status;
  } cases[] = {
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"GET / HTTP/1.1\r\nX-A: 1\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nBad Name: 1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400},
      {std::string("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n", sizeof("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n") - 1), 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / FTP/1.1\r\n\r\n", 400},
      {"GET  / HTTP/1.1\r\n\r\n", 400},
      {"GET http://x/ HTTP/1.1\r\n\r\n", 400},
      {"GET /a%zz HTTP/1.1\r\n\r\n", 400},
      {"GET /a%00b HTTP/1.1\r\n\r\n", 400},
      {"GET /a% HTTP/1.1\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    auto head = parse_request_head(c.text);
    EXPECT_EQ(head.state, State::invalid) << c.text;
    EXPECT_EQ(head.status, c.status) << c.text;
  }
}

TEST(RequestHead, HugeLengthIsKeptAsTooBigNotWrapped) {
  // The value is far above 2^64 - 1. It is held at the largest size_t, because a wrapped value
  // could look like a small, acceptable body.
  auto head = parse_request_head("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n");
  ASSERT_EQ(head.state, State::complete);
  EXPECT_EQ(head.content_length, std::numeric_limits<size_t>::max());
}

TEST(RequestHead, BoundsTheHeadSizeAndFieldCount) {
  const kelt::http::HeadLimits limits{.max_head_bytes = 1024, .max_fields = 10};
  // There is no line end, yet more than 1024 bytes are already there. The answer must be 431
  // rather than incomplete, or the caller would go on reading.
  std::string endless = "GET / HTTP/1.1\r\nX-Long: " + std::string(2000, 'a');
  EXPECT_EQ(parse_request_head(endless, limits).status, 431);
  std::string many = "GET / HTTP/1.1\r\n";
  // Eleven fields are one over the limit of 10. The whole head is 107 bytes, well under 1024, so
  // the field count alone causes the 431.
  for (int i = 0; i < 11; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(parse_request_head(many + "\r\n", limits).status, 431);
}

}  // namespace
