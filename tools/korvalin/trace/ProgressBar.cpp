#include "korvalin/trace/ProgressBar.h"

#include <fmt/core.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvalin::trace {
namespace {

constexpr std::chrono::seconds QuietTime{1};  // runs shorter than this show nothing
constexpr int BarWidth = 40;                  // characters between the brackets

// True when stderr is a terminal or a Windows console, not a pipe or a file.
bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)),
      toTerminal_(StandardErrorIsTerminal()),
      start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (drawnWidth_ > 0) fmt::print(stderr, "\r{:{}}\r", "", drawnWidth_);
}

void ProgressBar::Show(std::uint64_t done, std::uint64_t total) {
  if (!toTerminal_ || total == 0 || std::chrono::steady_clock::now() - start_ < QuietTime) return;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(fraction * BarWidth);
  const std::string bar = fmt::format("{} [{:#<{}}{:<{}}] {:3.0f}%", label_, "", filled, "",
                                      BarWidth - filled, 100.0 * fraction);
  fmt::print(stderr, "\r{}", bar);
  std::fflush(stderr);
  drawnWidth_ = bar.size();
}

}  // namespace korvalin::trace
