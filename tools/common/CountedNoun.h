// A count with its noun, singular for one: "1 error", "2 errors", "0 warnings".
#pragma once

#include <string>

#include <fmt/format.h>

namespace korvalin {

// `count` and the noun, with the plural's s unless the count is one.
inline std::string CountOf(long long count, const std::string& noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace korvalin
