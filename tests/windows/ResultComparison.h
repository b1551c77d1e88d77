// Comparing the result lines of the Windows DLL with those of the Linux library
// on the same cases: return codes, slots 10 and 12, the count of other bytes
// changed and caption buffers must be identical; scattered directions may
// differ by rounding only, because the two C runtimes' sin, cos, acos and atan2
// may differ in the last bits.
#pragma once

#include <string>
#include <vector>

namespace korvalin::testing {

// Largest difference allowed between a component of the two directions.
constexpr double DirectionTolerance = 1e-12;

struct ResultComparison {
  int scatterCalls = 0;
  int directionsDifferingInBits = 0;  // within tolerance, but not bit for bit
  double largestDirectionDifference = 0.0;
  std::vector<std::string> mismatches;  // every line that disagrees beyond that
};

ResultComparison CompareResults(const std::vector<std::string>& linuxLines,
                                const std::vector<std::string>& windowsLines);

// The fields of a scatter result line, decoded.
struct ScatterResult {
  int result;
  double l, m, n;
  double unitOutput, transmissionOutput;
  int changedBytes;
};

// The scatter result on this line; fails the test if the line is not one.
ScatterResult ParseScatterResult(const std::string& line);

}  // namespace korvalin::testing
