// libFuzzer target: the datasheet profile reader (`--csv-a`, `--csv-b`). The
// first byte chooses the unit of the angles (even: degrees, odd: radians); the
// rest is the file. Any input gets a curve or problems, never a crash; a curve
// read is one a profile may be: at least two samples, angles increasing within
// [-180, 180] degrees, intensities finite, not negative and not all zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ReadingChecks.h"
#include "korvalin/tables/data/ProfileCsv.h"

using namespace korvalin;
using korvalin::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const tables::AngleUnit unit = data[0] % 2 ? tables::AngleUnit::Radians : tables::AngleUnit::Degrees;
  std::istringstream input(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const tables::ProfileReading reading = tables::ParseProfileCsv(input, fuzzing::FuzzFileName, unit);
  fuzzing::CheckProblems(reading.errors);
  const auto& curve = reading.curve;
  if (!reading.errors.empty()) {
    Require(curve.angles.empty() && curve.intensities.empty());
    return 0;
  }
  Require(curve.angles.size() >= 2 && curve.angles.size() == curve.intensities.size());
  for (std::size_t i = 0; i < curve.angles.size(); ++i) {
    Require(curve.angles[i] >= -tables::ProfileAngleLimit &&
            curve.angles[i] <= tables::ProfileAngleLimit);
    Require(i == 0 || curve.angles[i] > curve.angles[i - 1]);
    Require(std::isfinite(curve.intensities[i]) && curve.intensities[i] >= 0.0);
  }
  Require(std::any_of(curve.intensities.begin(), curve.intensities.end(),
                      [](double intensity) { return intensity > 0.0; }));
  return 0;
}
