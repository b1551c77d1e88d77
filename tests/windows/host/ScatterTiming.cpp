// The timing command: the library loaded as the host loads it, timed per call
// on the host's mix of incidences and at two fixed incidences, beside the
// floor (the math those calls cannot avoid, built with the same compiler and
// mathematics library), and on 1 and 8 threads. Cross-built, it times the DLL
// under Wine, where Google Benchmark is not available.
//
//   mix        123.4 ns per call   floor 56.7 ns   2.18 x floor
//   normal      80.1 ns per call
//   oblique     95.2 ns per call
//   mix on 8 threads: 130.0 ns per call per thread, 0.95 of linear
//
// Each figure is the median of several passes. Usage:
//   korvalin-scatter-timing LIBRARY TABLE_DIRECTORY
// The mix table set is written under TABLE_DIRECTORY first.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ScatterLibrary.h"
#include "ScatterMix.h"
#include "host/ScatterConstants.h"

namespace korvalin {
namespace {

constexpr int PassCount = 5;             // the median of these is reported
constexpr long CallsPerPass = 1L << 21;  // about a quarter of a second per pass
constexpr int ThreadCount = 8;
constexpr int UsageError = 2;

// A data array as the host fills it: incidence and normal +z, transmission 1,
// the table directory.
struct DataArray {
  double slots[DataArraySlots] = {};
  explicit DataArray(const std::string& directory) {
    slots[DirectionSlot + 2] = 1.0;
    slots[NormalSlot + 2] = 1.0;
    slots[TransmissionParameterSlot] = 1.0;
    std::strncpy(reinterpret_cast<char*>(slots) + TableDirectoryOffset, directory.c_str(),
                 TableDirectoryBytes - 1);
  }
  void SetCall(const bench::MixCall& call) {
    slots[DirectionSlot] = call.l;
    slots[DirectionSlot + 1] = call.m;
    slots[DirectionSlot + 2] = call.n;
    slots[SeedSlot] = call.seed;
  }
};

// Runs `calls` calls of one kind; the sum of what they return keeps them all.
using CallLoop = std::function<double(long calls, std::uint64_t stream)>;

CallLoop MixCalls(const ScatterLibrary& library, const std::string& directory) {
  return [&library, directory](long calls, std::uint64_t stream) {
    const std::vector<bench::MixCall> inputs = bench::MakeMixCalls(stream);
    DataArray data(directory);
    double sum = 0.0;
    for (long i = 0; i < calls; ++i) {
      data.SetCall(inputs[i % inputs.size()]);
      sum += library.scatter(data.slots);
    }
    return sum;
  };
}

// The same incidence (theta, phi) in every call, the seed counting up.
CallLoop FixedCalls(const ScatterLibrary& library, const std::string& directory,
                    double thetaDegrees, double phiDegrees) {
  return [&library, directory, thetaDegrees, phiDegrees](long calls, std::uint64_t stream) {
    const double theta = thetaDegrees * Deg;
    const double phi = phiDegrees * Deg;
    bench::MixCall call{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                        std::cos(theta), 1000.0 * static_cast<double>(stream)};
    DataArray data(directory);
    double sum = 0.0;
    for (long i = 0; i < calls; ++i) {
      data.SetCall(call);
      call.seed += 1.0;
      sum += library.scatter(data.slots);
    }
    return sum;
  };
}

double FloorCalls(long calls, std::uint64_t stream) {
  const std::vector<bench::MixCall> inputs = bench::MakeMixCalls(stream);
  double sum = 0.0;
  for (long i = 0; i < calls; ++i) sum += bench::UnavoidableMathOfCall(inputs[i % inputs.size()]);
  return sum;
}

volatile double sink;  // where the loops' sums go, so that no loop is left out

// Wall-clock nanoseconds per call with `threads` threads each making
// CallsPerPass calls, median of PassCount passes.
double NanosecondsPerCall(const CallLoop& loop, int threads) {
  std::vector<double> passes;
  for (int pass = 0; pass < PassCount; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    std::vector<double> sums(threads);
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] { sums[t] = loop(CallsPerPass, t + 1); });
    for (std::thread& worker : workers) worker.join();
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    for (double sum : sums) sink = sink + sum;
    passes.push_back(elapsed.count() / CallsPerPass);
  }
  std::nth_element(passes.begin(), passes.begin() + PassCount / 2, passes.end());
  return passes[PassCount / 2];
}

int TimeLibrary(const std::string& libraryName, const std::string& directory) {
  if (const std::string failure = bench::WriteMixTableSet(directory); !failure.empty()) {
    std::cerr << failure << "\n";
    return 1;
  }
  auto opened = OpenScatterLibrary(libraryName);
  if (const auto* failure = std::get_if<std::string>(&opened)) {
    std::cerr << *failure << "\n";
    return 1;
  }
  ScatterLibrary& library = std::get<ScatterLibrary>(opened);
  DataArray first(directory);
  if (library.scatter(first.slots) != ResultSuccess) {
    std::cerr << directory << ": the library did not load the mix table set\n";
    return 1;
  }
  const double floor = NanosecondsPerCall(FloorCalls, 1);
  const CallLoop mix = MixCalls(library, directory);
  const double mixOne = NanosecondsPerCall(mix, 1);
  std::printf("%-8s %7.1f ns per call   floor %6.1f ns   %.2f x floor\n", "mix", mixOne, floor,
              mixOne / floor);
  std::printf("%-8s %7.1f ns per call\n", "normal",
              NanosecondsPerCall(FixedCalls(library, directory, 0.0, 0.0), 1));
  std::printf("%-8s %7.1f ns per call\n", "oblique",
              NanosecondsPerCall(FixedCalls(library, directory, 12.0, 37.0), 1));
  // With T threads each making the same number of calls, linear scaling keeps
  // the wall-clock time per thread's call equal to that of one thread.
  const double mixMany = NanosecondsPerCall(mix, ThreadCount);
  std::printf("mix on %d threads: %.1f ns per call per thread, %.2f of linear\n", ThreadCount,
              mixMany, mixOne / mixMany);
  if (const auto failure = CloseScatterLibrary(library)) {
    std::cerr << libraryName << ": " << *failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace korvalin

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvalin-scatter-timing LIBRARY TABLE_DIRECTORY\n"
                 "  LIBRARY          file name of the scattering library, as given to LoadLibrary or dlopen\n"
                 "  TABLE_DIRECTORY  folder to write the mix table set into (created if missing)\n";
    return korvalin::UsageError;
  }
  return korvalin::TimeLibrary(argv[1], argv[2]);
}
