/*
 * Writes a trace's histograms as CSV. For each incidence it writes the polar rows, one per whole
 * degree up to PolarAngleLimit, and then an lm row for each direction-cosine cell that holds a
 * ray. The rows are built in one memory buffer and written in a single WriteFileReplacing call, so
 * a failure leaves no partial file.
 */
#include "korvalin/trace/TraceCsv.h"

#include <fmt/format.h>

#include <iterator>

#include "storage/FileReplacement.h"

namespace korvalin::trace {
namespace {

constexpr char Header[] =
    "theta_in,phi_in,histogram,x_from,x_to,y_from,y_to,traced_rays,expected_rays\n";

// Sum of polar cells [first, first + count).
double SumOfCells(const std::vector<double>& cells, int first, int count) {
  // The caller keeps first + count within the vector: one whole degree of PolarCellsPerDegree
  // cells.
  double sum = 0.0;
  for (int p = first; p < first + count; ++p) sum += cells[p];
  return sum;
}

void WritePolarRows(fmt::memory_buffer& rows, const IncidenceResult& result) {
  for (int degree = 0; degree < static_cast<int>(PolarAngleLimit); ++degree) {
    const int first = degree * PolarCellsPerDegree;
    // Traced cells hold ray counts, while expected cells hold fractions scaled by the rays that
    // scattered. With 1000 scattered rays and a degree's fractions summing to 0.012, expected_rays
    // is 12.
    fmt::format_to(
        std::back_inserter(rows), "{},{},polar,{},{},,,{},{}\n", result.incidence.theta,
        result.incidence.phi, degree, degree + 1,
        SumOfCells(result.tracedPolar, first, PolarCellsPerDegree),
        result.scatteredRays * SumOfCells(result.expectedPolar, first, PolarCellsPerDegree));
  }
}

void WriteCosineRows(fmt::memory_buffer& rows, const IncidenceResult& result) {
  for (int m = 0; m < CosineCellCount; ++m)
    for (int l = 0; l < CosineCellCount; ++l) {
      const double count = result.directions.at(l, m);
      // Empty cells are skipped to keep the file small; the trailing comma leaves expected_rays
      // empty.
      if (count == 0.0) continue;
      fmt::format_to(std::back_inserter(rows), "{},{},lm,{:.3f},{:.3f},{:.3f},{:.3f},{},\n",
                     result.incidence.theta, result.incidence.phi, CosineCellStart(l),
                     CosineCellStart(l + 1), CosineCellStart(m), CosineCellStart(m + 1), count);
    }
}

}  // namespace

ToolStatus WriteTraceCsv(const std::string& path, const std::vector<IncidenceResult>& results) {
  fmt::memory_buffer rows;
  rows.append(std::string_view(Header));
  for (const IncidenceResult& result : results) {
    WritePolarRows(rows, result);
    WriteCosineRows(rows, result);
  }
  const ToolResult<FileWritten> written =
      WriteFileReplacing(path, std::string_view(rows.data(), rows.size()));
  // The path is named because the writer's message may not name it.
  if (!written) return ToolError{path + ": cannot write the CSV file: " + written.error()};
  return Done{};
}

}  // namespace korvalin::trace
