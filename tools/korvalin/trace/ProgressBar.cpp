#include "korvalin/trace/ProgressBar.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cstdio>

namespace korvalin::trace {
namespace {

constexpr std::chrono::seconds QuietTime{1};  // runs shorter than this show nothing
constexpr int BarWidth = 40;                  // characters between the brackets

}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)),
      toTerminal_(isatty(fileno(stderr)) != 0),
      start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (drawn_) fmt::print(stderr, "\r\033[K");
}

void ProgressBar::Show(std::uint64_t done, std::uint64_t total) {
  if (!toTerminal_ || total == 0 || std::chrono::steady_clock::now() - start_ < QuietTime) return;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(fraction * BarWidth);
  fmt::print(stderr, "\r{} [{:#<{}}{:<{}}] {:3.0f}%", label_, "", filled, "", BarWidth - filled,
             100.0 * fraction);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace korvalin::trace
