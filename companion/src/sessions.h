#pragma once
#include <string>

#include "http_support.h"
#include "services.h"
#include "user_store.h"

namespace companion {

struct Session {
  User user;
  std::string token_hash;
};

// The account behind the request's bearer token, or a 401 answer.
Step<Session> authenticate(Services& services, const http::Request& request);
kelt::Json user_json(const User& user);

}  // namespace companion
