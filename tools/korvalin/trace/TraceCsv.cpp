#include "korvalin/trace/TraceCsv.h"

#include <fmt/core.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvalin::trace {
namespace {

constexpr char Header[] =
    "theta_in,phi_in,histogram,x_from,x_to,y_from,y_to,traced_rays,expected_rays\n";

// Sum of polar cells [first, first + count).
double SumOfCells(const std::vector<double>& cells, int first, int count) {
  double sum = 0.0;
  for (int p = first; p < first + count; ++p) sum += cells[p];
  return sum;
}

void WritePolarRows(std::FILE* file, const IncidenceResult& result) {
  for (int degree = 0; degree < static_cast<int>(PolarAngleLimit); ++degree) {
    const int first = degree * PolarCellsPerDegree;
    fmt::print(file, "{},{},polar,{},{},,,{},{}\n", result.incidence.theta, result.incidence.phi,
               degree, degree + 1, SumOfCells(result.tracedPolar, first, PolarCellsPerDegree),
               result.scatteredRays * SumOfCells(result.expectedPolar, first, PolarCellsPerDegree));
  }
}

void WriteCosineRows(std::FILE* file, const IncidenceResult& result) {
  for (int m = 0; m < CosineCellCount; ++m)
    for (int l = 0; l < CosineCellCount; ++l) {
      const double count = result.directions.at(l, m);
      if (count == 0.0) continue;
      fmt::print(file, "{},{},lm,{:.3f},{:.3f},{:.3f},{:.3f},{},\n", result.incidence.theta, result.incidence.phi,
                 CosineCellStart(l), CosineCellStart(l + 1), CosineCellStart(m),
                 CosineCellStart(m + 1), count);
    }
}

}  // namespace

std::optional<std::string> WriteTraceCsv(const std::string& path,
                                         const std::vector<IncidenceResult>& results) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return path + ": cannot write the CSV file: " + std::strerror(errno);
  std::fputs(Header, file);
  for (const IncidenceResult& result : results) {
    WritePolarRows(file, result);
    WriteCosineRows(file, result);
  }
  if (std::fclose(file) != 0) return path + ": cannot write the CSV file";
  return std::nullopt;
}

}  // namespace korvalin::trace
