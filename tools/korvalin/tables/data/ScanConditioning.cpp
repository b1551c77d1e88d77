#include "korvalin/tables/data/ScanConditioning.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "common/RobustStatistics.h"
#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

// Outliers: the fewest neighbours a point is judged against, and the smallest
// factor from their median that counts, whatever the spread.
constexpr std::size_t FewestNeighbours = 2;
constexpr double SmallestOutlierFactor = 1.25;
// Neighbours on each side in azimuth that a point is judged against.
constexpr int NeighboursEachSide = 2;
// Symmetry: points departing from the mean of their images by more than this
// many times the noise contradict it. A departure from the mean of m images
// is scaled by 1 / sqrt(1 - 1/m), and the noise is the spread between
// neighbours in azimuth over LocalMedianSpread, so that for symmetric data with
// independent noise the ratio lies near 1.
constexpr double SymmetryTolerance = 1.3;
// The spread of x - (median of 4 others) over that of x, for normal noise:
// sqrt(1 + 0.30), the median of four having about 0.30 of the variance of one.
const double LocalMedianSpread = std::sqrt(1.30);
// Two azimuths this close, degrees, are the same.
constexpr double SameAzimuth = 1e-9;

std::size_t CellCount(const ConditionedScan& scan) {
  std::size_t count = 0;
  for (const auto& present : scan.present)
    count += static_cast<std::size_t>(std::count(present.begin(), present.end(), true));
  return count;
}

std::string Share(std::size_t part, std::size_t whole) {
  return fmt::format("{:.2f}%",
                     whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
}

// The scattered direction of cell (p, q) of an incidence.
Direction CellDirection(const MeasuredIncidence& incidence, DataFrame frame, std::size_t p,
                        std::size_t q) {
  const double polar = incidence.grid.polars[p];
  const double azimuth = incidence.grid.azimuths[q];
  if (frame == DataFrame::Surface) return DirectionFromAngles(polar, azimuth);
  return DirectionInFrame(MakeRayFrame(DirectionFromAngles(incidence.theta, incidence.phi)), polar,
                          azimuth);
}

// The angle between two unit directions, degrees.
double AngleBetween(const Direction& d, const Direction& e) {
  const double c = std::clamp(d.l * e.l + d.m * e.m + d.n * e.n, -1.0, 1.0);
  return std::acos(c) * InverseDeg;
}

// Removes the cells with data for which `drop(incidence, p, q)` holds; how many it removed.
std::size_t RemoveCells(
    ConditionedScan& scan,
    const std::function<bool(const MeasuredIncidence&, std::size_t, std::size_t)>& drop) {
  std::size_t removed = 0;
  for (std::size_t i = 0; i < scan.incidences.size(); ++i) {
    const auto& incidence = scan.incidences[i];
    const std::size_t width = incidence.grid.azimuths.size();
    for (std::size_t p = 0; p < incidence.grid.polars.size(); ++p)
      for (std::size_t q = 0; q < width; ++q)
        if (scan.present[i][p * width + q] && drop(incidence, p, q)) {
          scan.present[i][p * width + q] = false;
          ++removed;
        }
  }
  return removed;
}

void CullBeyondPolar(ConditionedScan& scan, DataFrame frame, double maxPolar) {
  const std::size_t before = CellCount(scan);
  const std::size_t removed = RemoveCells(scan, [&](const MeasuredIncidence& incidence,
                                                    std::size_t p, std::size_t q) {
    return std::acos(std::clamp(CellDirection(incidence, frame, p, q).n, -1.0, 1.0)) * InverseDeg >
           maxPolar;
  });
  scan.report.push_back(
      fmt::format("max polar {}: removed {} of {} points ({}) farther than {} degrees from "
                  "the normal",
                  maxPolar, removed, before, Share(removed, before), maxPolar));
}

void ExcludeCone(ConditionedScan& scan, DataFrame frame, double cone, ConeCentre around) {
  const std::size_t before = CellCount(scan);
  const std::size_t removed =
      RemoveCells(scan, [&](const MeasuredIncidence& incidence, std::size_t p, std::size_t q) {
        Direction centre = DirectionFromAngles(incidence.theta, incidence.phi);
        if (around == ConeCentre::Specular) centre.n = -centre.n;
        return AngleBetween(CellDirection(incidence, frame, p, q), centre) < cone;
      });
  scan.report.push_back(
      fmt::format("exclude cone: removed {} of {} points ({}) within {} degrees of the {}", removed,
                  before, Share(removed, before), cone,
                  around == ConeCentre::Beam ? "incident beam" : "specular direction"));
}

// ln(value / median of its neighbours in azimuth on its row) for cell (p, q), if it has enough
// neighbours; of four neighbours, the higher of the middle two (the limits below were set with it).
std::optional<double> LogFromLocalMedian(const MeasuredIncidence& incidence,
                                         const std::vector<bool>& present, std::size_t p,
                                         std::size_t q) {
  const auto& grid = incidence.grid;
  const std::size_t width = grid.azimuths.size();
  const double value = grid.values[p * width + q];
  if (!(value > 0.0)) return std::nullopt;
  std::vector<double> neighbours;
  for (int step = -NeighboursEachSide; step <= NeighboursEachSide; ++step) {
    const auto offset = static_cast<std::ptrdiff_t>(step);
    const auto column =
        static_cast<std::size_t>((static_cast<std::ptrdiff_t>(q) + offset +
                                  static_cast<std::ptrdiff_t>(width) * NeighboursEachSide) %
                                 static_cast<std::ptrdiff_t>(width));
    if (step == 0 || column == q) continue;
    const std::size_t cell = p * width + column;
    if (present[cell] && grid.values[cell] > 0.0) neighbours.push_back(std::log(grid.values[cell]));
  }
  if (neighbours.size() < FewestNeighbours) return std::nullopt;
  return std::log(value) - HigherMedian(neighbours);
}

void RejectOutliers(ConditionedScan& scan, double spreads) {
  const std::size_t before = CellCount(scan);
  std::vector<std::vector<std::optional<double>>> distances(scan.incidences.size());
  std::vector<double> all;
  for (std::size_t i = 0; i < scan.incidences.size(); ++i) {
    const auto& grid = scan.incidences[i].grid;
    distances[i].resize(grid.values.size());
    for (std::size_t p = 0; p < grid.polars.size(); ++p)
      for (std::size_t q = 0; q < grid.azimuths.size(); ++q) {
        const std::size_t cell = p * grid.azimuths.size() + q;
        if (!scan.present[i][cell]) continue;
        distances[i][cell] = LogFromLocalMedian(scan.incidences[i], scan.present[i], p, q);
        if (distances[i][cell]) all.push_back(*distances[i][cell]);
      }
  }
  const double limit = std::max(spreads * RobustSpread(all), std::log(SmallestOutlierFactor));
  std::size_t removed = 0;
  for (std::size_t i = 0; i < distances.size(); ++i)
    for (std::size_t cell = 0; cell < distances[i].size(); ++cell)
      if (distances[i][cell] && std::fabs(*distances[i][cell]) > limit) {
        scan.present[i][cell] = false;
        ++removed;
      }
  scan.report.push_back(
      fmt::format("outliers: removed {} of {} points ({}) more than a factor {:.3g} ({} robust "
                  "spreads) from the median of their neighbours in azimuth",
                  removed, before, Share(removed, before), std::exp(limit), spreads));
}

// The azimuths that alpha maps to under the symmetry, alpha itself first.
std::vector<double> ImagesOf(double alpha, Symmetry symmetry) {
  const auto wrap = [](double a) { return a - FullTurn * std::floor(a / FullTurn); };
  switch (symmetry) {
    case Symmetry::Bilateral:
      return {alpha, wrap(-alpha)};
    case Symmetry::Quadrilateral:
      return {alpha, wrap(-alpha), wrap(BackwardPolarAngle - alpha),
              wrap(BackwardPolarAngle + alpha)};
    default:
      return {alpha};
  }
}

// The column of an azimuth on the grid, if the grid has it.
std::optional<std::size_t> ColumnOf(const std::vector<double>& azimuths, double azimuth) {
  for (std::size_t q = 0; q < azimuths.size(); ++q)
    if (std::fabs(azimuths[q] - azimuth) <= SameAzimuth ||
        std::fabs(std::fabs(azimuths[q] - azimuth) - FullTurn) <= SameAzimuth)
      return q;
  return std::nullopt;
}

// The groups of columns each azimuth shares with its images; or the problem when an image is not
// on the grid.
ToolResult<std::vector<std::vector<std::size_t>>> ColumnGroups(const std::vector<double>& azimuths,
                                                               Symmetry symmetry) {
  std::vector<std::vector<std::size_t>> groups(azimuths.size());
  for (std::size_t q = 0; q < azimuths.size(); ++q) {
    if (symmetry == Symmetry::Isotropic) {
      for (std::size_t r = 0; r < azimuths.size(); ++r) groups[q].push_back(r);
      continue;
    }
    for (const double image : ImagesOf(azimuths[q], symmetry)) {
      const auto column = ColumnOf(azimuths, image);
      if (!column)
        return ToolError{fmt::format("azimuth {} has no image {} on the grid", azimuths[q], image)};
      groups[q].push_back(*column);
    }
  }
  return groups;
}

const char* SymmetryName(Symmetry symmetry) {
  switch (symmetry) {
    case Symmetry::Isotropic:
      return "isotropic";
    case Symmetry::Bilateral:
      return "bilateral";
    case Symmetry::Quadrilateral:
      return "quadrilateral";
    default:
      return "none";
  }
}

// The robust spread of ln(value / median of its neighbours in azimuth) over
// every point: the noise that symmetry's images are judged against.
double LocalNoise(const ConditionedScan& scan) {
  std::vector<double> distances;
  for (std::size_t i = 0; i < scan.incidences.size(); ++i) {
    const auto& grid = scan.incidences[i].grid;
    for (std::size_t p = 0; p < grid.polars.size(); ++p)
      for (std::size_t q = 0; q < grid.azimuths.size(); ++q)
        if (scan.present[i][p * grid.azimuths.size() + q])
          if (const auto d = LogFromLocalMedian(scan.incidences[i], scan.present[i], p, q))
            distances.push_back(*d);
  }
  return RobustSpread(distances);
}

// Each point with data replaced by the mean of its images with data; the ln
// departures of the points from those means, scaled to the noise of one point,
// into `departures`.
void AverageIncidence(MeasuredGrid& grid, const std::vector<bool>& present,
                      const std::vector<std::vector<std::size_t>>& groups,
                      std::vector<double>& departures) {
  const std::size_t width = grid.azimuths.size();
  std::vector<double> averaged = grid.values;
  for (std::size_t p = 0; p < grid.polars.size(); ++p)
    for (std::size_t q = 0; q < width; ++q) {
      if (!present[p * width + q]) continue;
      double sum = 0.0;
      std::size_t count = 0;
      for (const std::size_t r : groups[q])
        if (present[p * width + r]) {
          sum += grid.values[p * width + r];
          ++count;
        }
      const double mean = sum / static_cast<double>(count);
      const double value = grid.values[p * width + q];
      if (count > 1 && value > 0.0 && mean > 0.0)
        departures.push_back(std::log(value / mean) /
                             std::sqrt(1.0 - 1.0 / static_cast<double>(count)));
      averaged[p * width + q] = mean;
    }
  grid.values = std::move(averaged);
}

std::vector<std::string> AverageUnderSymmetry(ConditionedScan& scan, DataFrame frame,
                                              Symmetry symmetry, const std::string& name) {
  const char* option = SymmetryName(symmetry);
  if (frame != DataFrame::Ray)
    return {fmt::format("{}: --symmetry {} applies to a grid in the ray frame (--frame ray)", name,
                        option)};
  const double noise = LocalNoise(scan) / LocalMedianSpread;
  std::vector<double> departures;
  for (std::size_t i = 0; i < scan.incidences.size(); ++i) {
    const auto groups = ColumnGroups(scan.incidences[i].grid.azimuths, symmetry);
    if (!groups)
      return {fmt::format("{}: --symmetry {} at {}: {}", name, option,
                          IncidenceName(scan.incidences[i].theta, scan.incidences[i].phi),
                          groups.error())};
    AverageIncidence(scan.incidences[i].grid, scan.present[i], *groups, departures);
  }
  const double departure = RobustSpread(departures);
  const std::string size = fmt::format(
      "the points depart from the mean of their images by {:.4f} in ln "
      "(robust spread), {:.2f} times the noise {:.4f} seen between neighbours "
      "in azimuth",
      departure, departure / noise, noise);
  if (!(departure <= SymmetryTolerance * noise))
    return {
        fmt::format("{}: the data contradict --symmetry {}: {}; at most {} times is taken as noise",
                    name, option, size, SymmetryTolerance)};
  scan.report.push_back(fmt::format("symmetry {}: {} points averaged with their images; {}", option,
                                    departures.size(), size));
  return {};
}

// The value of an empty cell from the cells with data of its row (linear in
// azimuth round the turn) or, where the row has none, of its column (linear
// in polar angle, held beyond the last); nothing when neither has data.
std::optional<double> Interpolated(const MeasuredGrid& grid, const std::vector<bool>& present,
                                   std::size_t p, std::size_t q) {
  const std::size_t width = grid.azimuths.size();
  const std::size_t rows = grid.polars.size();
  const auto has = [&](std::size_t row, std::size_t column) {
    return present[row * width + column];
  };
  for (std::size_t step = 1; step < width; ++step) {
    const std::size_t before = (q + width - step) % width;
    if (!has(p, before)) continue;
    std::size_t after = (q + 1) % width;
    while (!has(p, after)) after = (after + 1) % width;
    const auto span = [&](std::size_t from, std::size_t to) {
      double d = grid.azimuths[to] - grid.azimuths[from];
      return d <= 0.0 ? d + FullTurn : d;
    };
    const double t = span(before, q) / (span(before, q) + span(q, after));
    return (1.0 - t) * grid.values[p * width + before] + t * grid.values[p * width + after];
  }
  std::optional<std::size_t> below;
  std::optional<std::size_t> above;
  for (std::size_t r = p; r-- > 0;)
    if (has(r, q)) {
      below = r;
      break;
    }
  for (std::size_t r = p + 1; r < rows; ++r)
    if (has(r, q)) {
      above = r;
      break;
    }
  if (!below && !above) return std::nullopt;
  if (!below) return grid.values[*above * width + q];
  if (!above) return grid.values[*below * width + q];
  const double t =
      (grid.polars[p] - grid.polars[*below]) / (grid.polars[*above] - grid.polars[*below]);
  return (1.0 - t) * grid.values[*below * width + q] + t * grid.values[*above * width + q];
}

}  // namespace

std::optional<Symmetry> SymmetryNamed(const std::string& name) {
  for (const Symmetry s :
       {Symmetry::None, Symmetry::Isotropic, Symmetry::Bilateral, Symmetry::Quadrilateral})
    if (name == SymmetryName(s)) return s;
  return std::nullopt;
}

std::vector<std::string> ConditionScan(ConditionedScan& scan, DataFrame frame,
                                       const ConditioningOptions& options,
                                       const std::string& name) {
  if (options.maxPolar) CullBeyondPolar(scan, frame, *options.maxPolar);
  if (options.excludeCone > 0.0) ExcludeCone(scan, frame, options.excludeCone, options.around);
  if (options.outliers) RejectOutliers(scan, *options.outliers);
  if (options.symmetry != Symmetry::None)
    return AverageUnderSymmetry(scan, frame, options.symmetry, name);
  return {};
}

std::vector<std::string> FillEmptyCells(ConditionedScan& scan, const std::string& name) {
  std::size_t filled = 0;
  std::size_t cells = 0;
  for (std::size_t i = 0; i < scan.incidences.size(); ++i) {
    auto& grid = scan.incidences[i].grid;
    auto& present = scan.present[i];
    std::vector<double> values = grid.values;
    cells += values.size();
    for (std::size_t p = 0; p < grid.polars.size(); ++p)
      for (std::size_t q = 0; q < grid.azimuths.size(); ++q) {
        const std::size_t cell = p * grid.azimuths.size() + q;
        if (present[cell]) continue;
        const auto value = Interpolated(grid, present, p, q);
        if (!value)
          return {fmt::format("{}: {} has no point with data left to fill its grid from", name,
                              IncidenceName(scan.incidences[i].theta, scan.incidences[i].phi))};
        values[cell] = *value;
        ++filled;
      }
    grid.values = std::move(values);
    present.assign(present.size(), true);
  }
  scan.report.push_back(
      fmt::format("fill: {} of {} cells ({}) had no data and were interpolated in the grid", filled,
                  cells, Share(filled, cells)));
  return {};
}

std::optional<std::string> MissingCellsLine(const ConditionedScan& scan) {
  std::size_t missing = 0;
  std::size_t cells = 0;
  for (const auto& present : scan.present) {
    cells += present.size();
    missing += static_cast<std::size_t>(std::count(present.begin(), present.end(), false));
  }
  if (missing == 0) return std::nullopt;
  return fmt::format("missing: {} of {} cells of the grids have no sample in the file", missing,
                     cells);
}

}  // namespace korvalin::tables
