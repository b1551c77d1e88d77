// `korvalin fit` keeps its memory to the points themselves: a scan of 10^6
// points fits within 400 MB of peak resident memory, measured by the kernel
// for the fitting process alone (getrusage in a child of its own).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

constexpr double PeakMegabytes = 400.0;

// A ray-frame scan of a gaussian 20 degrees wide with 5% noise: three
// incidences of 321 polar rows (0 to 80 degrees) by 1040 azimuths, 1,001,520 points.
void WriteMillionPointScan(const std::string& path) {
  std::ofstream file(path);
  file << "theta_in,phi_in,polar,azimuth,value\n";
  std::mt19937_64 random(5);
  std::normal_distribution<double> noise(0.0, 0.05);
  const double incidences[] = {0.0, 10.0, 20.0};
  std::string lines;
  for (const double theta : incidences)
    for (int row = 0; row <= 320; ++row) {
      const double polar = 0.25 * row;
      lines.clear();
      for (int column = 0; column < 1040; ++column) {
        const double value =
            std::exp(-4.0 * std::log(2.0) * polar * polar / 400.0 + noise(random));
        lines += fmt::format("{},0,{},{},{:.6g}\n", theta, polar, column * 360.0 / 1040, value);
      }
      file << lines;
    }
}

// Runs `korvalin ARGUMENTS` from a child of this process, its output into
// `report`, and returns the peak resident memory in megabytes of the processes
// that child waited for (the command, and the shell that started it), with the
// command's exit status.
std::pair<double, int> PeakOfKorvalin(const std::vector<std::string>& arguments,
                                      const std::string& report) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {-1.0, -1};
  const pid_t child = fork();
  if (child == 0) {
    ::close(pipe[0]);
    const CommandRun run = RunKorvalin(arguments);
    std::ofstream(report) << run.Output();
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const double figures[2] = {static_cast<double>(usage.ru_maxrss) / 1024.0,
                               static_cast<double>(run.exitStatus)};
    const ssize_t written = ::write(pipe[1], figures, sizeof figures);
    _exit(written == sizeof figures ? 0 : 1);
  }
  ::close(pipe[1]);
  double figures[2] = {-1.0, -1.0};
  const ssize_t read = ::read(pipe[0], figures, sizeof figures);
  ::close(pipe[0]);
  int ignored = 0;
  waitpid(child, &ignored, 0);
  if (read != sizeof figures) return {-1.0, -1};
  return {figures[0], static_cast<int>(figures[1])};
}

TEST(FitMemory, AMillionPointsFitWithinFourHundredMegabytes) {
#ifdef KORVALIN_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory is no part of the fit's";
#endif
  const TemporaryDirectory directory;
  const std::string scan = directory.path() + "/scan.csv";
  WriteMillionPointScan(scan);
  const std::string reportPath = directory.path() + "/report.txt";
  const auto [peak, status] = PeakOfKorvalin(
      {"fit", "--model", "gaussian", "--csv", scan, "--max-polar", "180", "--out",
       directory.path() + "/fit.txt"},
      reportPath);
  const std::string report = FileContent(reportPath);
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("points: 1001520 used"), std::string::npos) << report;
  EXPECT_GT(peak, 0.0);
  EXPECT_LE(peak, PeakMegabytes) << report;
  const std::size_t line = report.find("\nF ");
  ASSERT_NE(line, std::string::npos) << report;
  EXPECT_NEAR(std::stod(report.substr(line + 3)), 20.0, 0.01) << report;
}

}  // namespace
}  // namespace korvalin::testing
