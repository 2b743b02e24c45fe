#pragma once
// One HTTP request (a POST, or a GET for searches) to a model provider through libcurl, bounded in every direction: time to
// connect, silence between bytes, total time and answer size. The answer arrives piece by
// piece, so a streamed reply can be passed on while it is still coming.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

struct CallLimits {
  std::chrono::seconds connect{10};
  std::chrono::seconds idle{120};
  std::chrono::seconds total{900};
  size_t max_bytes = 32u << 20;
};

struct OutgoingCall {
  std::string url;
  std::string method = "POST";  // or "GET", which sends no body
  std::vector<std::string> headers;  // "Name: value"; may carry a key, so never logged
  std::string body;
  CallLimits limits;
};

struct CallEvents {
  // The status and content type, once the answer's head is in.
  std::function<void(int status, const std::string& content_type)> on_head;
  // Each piece of the body as it arrives; false stops the call (the caller has gone).
  std::function<bool(std::string_view piece)> on_body;
  // Asked about once a second and between pieces; false stops the call.
  std::function<bool()> keep_going;
};

struct CallOutcome {
  int status = 0;          // 0 when no answer head arrived
  bool stopped = false;    // on_body or keep_going asked to stop
  bool timed_out = false;  // a time limit ran out
  std::string failure;     // why the call did not complete, "" when it did
};

CallOutcome perform_call(const OutgoingCall& call, const CallEvents& events);

}  // namespace companion
