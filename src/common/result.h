#pragma once
#include <expected>
#include <string>

#include "common/json.h"

namespace kelt {

// A command's answer: one JSON value, or one error string. Nothing else crosses the table.
using Result = std::expected<Json, std::string>;

template <class T>
using Expected = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace kelt

// Early return for helpers that answer Expected<...>: keeps the happy path straight.
#define KELT_TRY(var, expr)                                   \
  auto var##_result_ = (expr);                                \
  if (!var##_result_) return ::kelt::fail(var##_result_.error()); \
  auto var = std::move(*var##_result_)

// Early return for a call whose value is not needed: Expected<void>, or a count nobody reads.
#define KELT_CHECK(expr)                                               \
  do {                                                                 \
    if (auto kelt_checked_ = (expr); !kelt_checked_)                   \
      return ::kelt::fail(std::move(kelt_checked_).error());           \
  } while (false)
