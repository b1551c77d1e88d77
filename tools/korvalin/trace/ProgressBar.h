// A progress bar on stderr, drawn only when stderr is a terminal (a Windows
// console included) and only once a run has lasted a second; a pipe or a log
// file never sees it. It is drawn and wiped with a carriage return and blanks
// alone, which every terminal and console shows the same way.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace korvalin::trace {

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

}  // namespace korvalin::trace
