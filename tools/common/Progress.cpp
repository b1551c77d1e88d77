/*
 * Progress lines are drawn on stderr. A ProgressBar decides when it is built whether to draw at
 * all, redraws on each Show call, and wipes itself when destroyed. A ProgressTicker starts a
 * thread only when progress is shown. That thread redraws the elapsed time until the destructor
 * sets stop_ under the mutex, wakes it and joins it. Both redraw the same way: a carriage return,
 * then padding to the previous width, so a shorter line covers a longer one.
 */
#include "common/Progress.h"

#include <fmt/core.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvalin {
namespace {

constexpr int BarWidth = 40;  // characters between the brackets
constexpr std::chrono::seconds TickerStep{1};

// Atomic because it is set and read from different threads.
std::atomic<bool> progressQuiet{false};

// True when progress may be drawn: stderr is a terminal or a Windows console,
// not a pipe or a file, and no --quiet was given.
bool ProgressShown() {
  // A ProgressBar and a ProgressTicker both check this only when they are built, so quieting
  // afterwards does not stop one that already exists.
  if (progressQuiet) return false;
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// Draws `line` over the last one drawn, `width` characters long; the new width.
std::size_t Redraw(const std::string& line, std::size_t width) {
  // Padding to the old width blanks what is left over: if the old line was 12 characters and the
  // new one is 10, two blanks follow it.
  fmt::print(stderr, "\r{:<{}}", line, width);
  std::fflush(stderr);
  return line.size();
}

void Wipe(std::size_t width) {
  // Blanks over the old line, then a return, so the next output starts at the left edge of a clear
  // line.
  if (width > 0) fmt::print(stderr, "\r{:{}}\r", "", width);
}

}  // namespace

void SetProgressQuiet() { progressQuiet = true; }

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)),
      toTerminal_(ProgressShown()),
      start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Wipe(drawnWidth_); }

void ProgressBar::Show(std::uint64_t done, std::uint64_t total) {
  if (!toTerminal_ || total == 0 || std::chrono::steady_clock::now() - start_ < QuietTime) return;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  // Truncated, so 99.9% done shows 39 of 40 marks.
  const int filled = static_cast<int>(fraction * BarWidth);
  drawnWidth_ = Redraw(fmt::format("{} [{:#<{}}{:<{}}] {:3.0f}%", label_, "", filled, "",
                                   BarWidth - filled, 100.0 * fraction),
                       drawnWidth_);
}

ProgressTicker::ProgressTicker(std::string label)
    : label_(std::move(label)), start_(std::chrono::steady_clock::now()) {
  if (ProgressShown()) thread_ = std::thread([this] { Run(); });
}

ProgressTicker::~ProgressTicker() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_one();
  thread_.join();
}

void ProgressTicker::Run() {
  std::size_t width = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = start_ + QuietTime;
  // The predicate makes wait_until return true once stop_ is set and false at each timeout, which
  // triggers a redraw. Advancing next by a fixed step keeps the redraws on whole seconds even when
  // a redraw is slow. The mutex is held during the redraw, so the destructor waits for a redraw in
  // progress to finish.
  while (!stopped_.wait_until(lock, next, [this] { return stop_; })) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    width = Redraw(fmt::format("{}: {} s", label_, seconds.count()), width);
    next += TickerStep;
  }
  // Wiped on the ticker's own thread before the destructor's join returns.
  Wipe(width);
}

}  // namespace korvalin
