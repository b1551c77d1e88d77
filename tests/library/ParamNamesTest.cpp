// The caption of the user parameter, and the bytes it leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "support/LibraryInstance.h"

namespace korvalin {
namespace {

TEST(UserParamNames, CaptionsParameterOneAndBlanksEveryOther) {
  const testing::LibraryInstance library;
  const struct {
    unsigned char parameter;
    const char* caption;
  } cases[] = {{1, "Transmission"}, {0, ""}, {2, ""}, {255, ""}};
  for (const auto& c : cases) {
    char buffer[64];
    // Every byte starts as '#', so any write past the caption and its terminator shows up in the
    // loop below.
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = static_cast<char>(c.parameter);
    EXPECT_EQ(library.ParamNames(buffer), 0);
    const std::size_t written = std::strlen(c.caption) + 1;
    EXPECT_EQ(std::memcmp(buffer, c.caption, written), 0) << int{c.parameter};
    // For parameter 1 bytes 13 onward must stay '#' (twelve letters plus the terminator); for the
    // blanked parameters only byte 0, which becomes the empty caption's terminator, may change.
    for (std::size_t i = std::max<std::size_t>(written, 1); i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '#') << "byte " << i << " of parameter " << int{c.parameter};
  }
}

}  // namespace
}  // namespace korvalin
