#pragma once
#include <optional>
#include <string_view>

#include "database.h"
#include "http_support.h"
#include "services.h"

namespace companion {

// One mail with a one-time code, counted per address and per network client in the database
// (so instances sharing it agree), within the caller's write transaction: nothing when it may
// go, else the 429 answer with Retry-After. Nothing is counted when the transaction is not
// committed. `address_key`: the address as email_key() gives it.
std::optional<Reply> reserve_code_mail(Services& services, Connection& connection, std::string_view address_key,
                                       const http::Request& request);

}  // namespace companion
