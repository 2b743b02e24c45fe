/*
 * Checks the Host, Origin and Cookie headers and exchanges a secret for a session cookie once.
 * trade_secret issues the cookie that session_ok later recognises, both using the name from
 * cookie_name. The mutex guards the traded flag, the one member that changes after construction.
 */
#include "served/served_auth.h"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace kelt {
namespace {

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Combines all bytes instead of stopping at the first difference, so the time taken does not
  // show where equal-length values part.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may deliver fewer bytes than asked for, so the loop fills the rest.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) throw std::runtime_error("no randomness available");
    got += size_t(n);
  }
  std::string hex;
  // Two hex digits and the terminator; 32 bytes become 64 characters.
  char buf[3];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

ServedAuth::ServedAuth(int port, std::string secret, std::string session)
    : port_(port), secret_(std::move(secret)), session_(std::move(session)) {}

// Browsers share cookies between ports of one host, so the port in the name keeps instances apart.
std::string ServedAuth::cookie_name() const { return "kelt_session_" + std::to_string(port_); }

bool ServedAuth::host_ok(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool ServedAuth::origin_ok(std::string_view origin, std::string_view host) const {
  return host_ok(host) && origin == "http://" + std::string(host);
}

bool ServedAuth::session_ok(std::string_view cookie_header) const {
  const std::string name = cookie_name();
  while (!cookie_header.empty()) {
    const auto semi = cookie_header.find(';');
    const auto pair = trim(cookie_header.substr(0, semi));
    const auto eq = pair.find('=');
    // A pair with the right name but another value does not end the search.
    if (eq != std::string_view::npos && pair.substr(0, eq) == name && same_secret(pair.substr(eq + 1), session_))
      return true;
    if (semi == std::string_view::npos) break;
    cookie_header.remove_prefix(semi + 1);
  }
  return false;
}

std::optional<std::string> ServedAuth::trade_secret(std::string_view secret) {
  // Makes test and set one step, so two simultaneous calls cannot both get the cookie. A wrong
  // secret leaves traded_ unset.
  std::lock_guard lock(mutex_);
  if (traded_ || !same_secret(secret, secret_)) return std::nullopt;
  traded_ = true;
  return cookie_name() + "=" + session_ + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace kelt
