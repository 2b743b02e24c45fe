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
// The same for the administrator's endpoints: 403 for an account whose role is not "CEO".
Step<Session> authenticate_ceo(Services& services, const http::Request& request);
kelt::Json user_json(const User& user);

}  // namespace companion
