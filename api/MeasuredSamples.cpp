/*
 * Turns the five parallel arrays of korvalin_samples into one grid per incidence. RulesOfSamples
 * reads the frame and quantity texts; NULL means ray and intensity. GridsOfArrays checks each
 * sample as a CSV line would be checked and gathers every problem before refusing. Only then are
 * the good samples handed to GridsOfSamples. Array indices stand where a file would have line
 * numbers.
 */
#include "MeasuredSamples.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "ApiCall.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/MeasuredCsv.h"

namespace korvalin::api {
namespace {

// The texts of the frames and quantities, as --frame and --quantity take them.
tables::DataFrame FrameNamed(const std::string& name) {
  if (name == "ray") return tables::DataFrame::Ray;
  if (name == "surface") return tables::DataFrame::Surface;
  RefuseArgument("frame \"" + name + "\": expected ray or surface");
}

tables::Quantity QuantityNamed(const std::string& name) {
  if (name == "intensity") return tables::Quantity::Intensity;
  if (name == "bsdf") return tables::Quantity::Bsdf;
  RefuseArgument("quantity \"" + name + "\": expected intensity or bsdf");
}

// The problem a CSV line of these numbers would have, or an empty text.
std::string ProblemOfSample(const double (&numbers)[5], tables::DataFrame frame) {
  // NaN and infinities are caught here, so the frame's own checks in ProblemOfNumbers see only
  // finite numbers.
  for (const double number : numbers)
    if (!std::isfinite(number)) return fmt::format("{} is not a finite number", number);
  return tables::ProblemOfNumbers(numbers, frame);
}

}  // namespace

SampleRules RulesOfSamples(const korvalin_samples& samples) {
  return {FrameNamed(samples.frame ? samples.frame : "ray"),
          QuantityNamed(samples.quantity ? samples.quantity : "intensity")};
}

tables::ScanGrids GridsOfArrays(const korvalin_samples& samples, const SampleRules& rules,
                                tables::MissingCells missing) {
  // Zero samples are refused. So are counts above INT_MAX, since each ScanSample keeps its index
  // as an int.
  if (samples.count == 0) throw ApiFailure{KORVALIN_ERROR_INPUT, "samples: none given"};
  if (samples.count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw ApiFailure{KORVALIN_ERROR_INPUT, "samples: more than a scan file can hold"};
  // The column pointers are checked only once the count is known to be nonzero.
  const double* columns[5] = {Required(samples.theta_in, "theta_in"),
                              Required(samples.phi_in, "phi_in"), Required(samples.polar, "polar"),
                              Required(samples.azimuth, "azimuth"), Required(samples.value, "value")};
  std::vector<tables::ScanSample> scan;
  tables::ProblemList problems;
  scan.reserve(samples.count);
  for (std::size_t i = 0; i < samples.count; ++i) {
    double numbers[5];
    // Gathers sample i from the same index of every column: theta_in, phi_in, polar, azimuth,
    // value.
    for (int c = 0; c < 5; ++c) numbers[c] = columns[c][i];
    if (const std::string problem = ProblemOfSample(numbers, rules.frame); !problem.empty()) {
      problems.Add(fmt::format("{} line {}: {}", SamplesName, i, problem));
      continue;
    }
    scan.push_back({static_cast<int>(i), numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]});
  }
  // The grids are built only when every sample has passed.
  if (!problems.Empty())
    throw ApiFailure{KORVALIN_ERROR_INPUT, tables::JoinedProblems(problems.Lines())};
  tables::ScanGrids grids = tables::GridsOfSamples(std::move(scan), SamplesName, rules.frame,
                                                   missing, tables::DefaultSnapTolerance);
  if (!grids.problems.Empty())
    throw ApiFailure{KORVALIN_ERROR_INPUT, tables::JoinedProblems(grids.problems.Lines())};
  return grids;
}

}  // namespace korvalin::api
