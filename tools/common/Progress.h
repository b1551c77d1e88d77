// Progress of a long run on stderr, drawn only when stderr is a terminal (a
// Windows console included), only once the run has lasted QuietTime, and
// never after SetProgressQuiet (a command's --quiet): a pipe, a log file or a
// script never sees it. It is drawn and wiped with a carriage return and
// blanks alone, which every terminal and console shows the same way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace korvalin {

// Runs shorter than this show nothing.
inline constexpr std::chrono::seconds QuietTime{2};

// No progress is drawn from now on, in any thread.
void SetProgressQuiet();

// A bar for a run whose share done is known: "label [#####     ]  50%".
class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();  // wipes the bar if one was drawn
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws the bar for `done` of `total`.
  void Show(std::uint64_t done, std::uint64_t total);

 private:
  std::string label_;
  bool toTerminal_;
  std::size_t drawnWidth_ = 0;  // characters of the last bar drawn
  std::chrono::steady_clock::time_point start_;
};

// The time a run has taken, for a run whose share done is not known:
// "label: 12 s", redrawn each second by a thread of its own from QuietTime on,
// until the object goes (which wipes it).
class ProgressTicker {
 public:
  explicit ProgressTicker(std::string label);
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

 private:
  void Run();

  std::string label_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace korvalin
