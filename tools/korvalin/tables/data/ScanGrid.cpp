/*
 * Arranges a scan's samples on one value grid per incidence. GridsOfSamples snaps theta_in and
 * phi_in with SnapAxis, puts those lines on nodes, groups samples by their snapped pair in order
 * of first appearance, and hands each group to ArrangeIncidence. ArrangeIncidence snaps the polar
 * and azimuth axes, checks their widths and the grid size, and fills the cells, recording repeats
 * and missing points. Both write into one ScanGrids and share the `moved` vector, which holds each
 * sample's largest displacement for the closing note. Any problem in any incidence discards every
 * grid.
 */
#include "korvalin/tables/data/ScanGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

// Missing grid points reported per incidence before the rest are only counted.
constexpr std::size_t MaxMissingReportedPerNode = 5;

constexpr const char* RayColumnNames[] = {"polar", "azimuth"};
constexpr const char* SurfaceColumnNames[] = {"theta_s", "phi_s"};

// Index 0 names the polar column and index 1 the azimuth column, in either frame.
const char* const* ScatteredNamesOf(DataFrame frame) {
  return frame == DataFrame::Ray ? RayColumnNames : SurfaceColumnNames;
}

// The distance between two angles, the short way round the turn when `period` is one.
double AngleDistance(double a, double b, double period) {
  // With a period, the shorter way round the turn is taken: 359 and 1 with period 360 give d = 358
  // and a result of 2. With period 0 the plain difference is returned.
  const double d = std::fabs(a - b);
  return period > 0.0 ? std::min(d, period - d) : d;
}

// The place of an incidence line: on the node angle (a multiple of `spacing`)
// when it lies within the tolerance of one, where it is otherwise.
double PlaceOnNode(double place, double spacing, double tolerance) {
  // Example with spacing 5 and tolerance 0.025: 29.99 rounds to node 30, 0.01 away, so it becomes
  // 30; 29.9 is 0.1 away and stays 29.9.
  const double node = spacing * std::round(place / spacing);
  return std::fabs(place - node) <= tolerance ? node : place;
}

// The problem of an axis whose widest line runs farther than the tolerance can
// tell apart, or an empty text.
std::string ProblemOfWidth(const SnappedAxis& axis, double tolerance, const std::string& what) {
  // Written as a negated comparison so a NaN width also passes. With tolerance 0.025, a line may
  // span at most 0.1 degrees. An axis whose runs are all single values has width 0 and never
  // fails.
  if (!(axis.widest > WidestLineInTolerances * tolerance)) return {};
  return fmt::format(
      "{} values from {} to {} run together, each less than {} degrees from the next: a "
      "raster finer than the snapping tolerance can tell apart (give a smaller --snap)",
      what, axis.widestFrom, axis.widestTo, tolerance);
}

// The samples of one incidence, by their index in the scan.
struct IncidenceGroup {
  double theta;
  double phi;
  // Indices into the scan's samples, in increasing order because they are pushed while scanning
  // the samples in order.
  std::vector<std::uint32_t> members;
};

// Moves and counts: how many samples moved, and how far the farthest.
struct Moves {
  std::size_t samples = 0;
  double farthest = 0.0;
  void Add(double distance) {
    // The farthest counts every distance, while `samples` counts only those that actually moved.
    farthest = std::max(farthest, distance);
    if (distance > 0.0) ++samples;
  }
};

// The grid of one incidence's samples; adds an error for each repeated point,
// and, unless `missing` keeps them, for points with no sample.
void ArrangeIncidence(const std::vector<ScanSample>& samples, const IncidenceGroup& group,
                      const std::string& name, DataFrame frame, MissingCells missing,
                      double tolerance, ScanGrids& out, std::vector<double>& moved) {
  ProblemList& problems = out.problems;
  const std::string incidence = IncidenceName(group.theta, group.phi);
  const char* const* names = ScatteredNamesOf(frame);
  // Collects one coordinate of each member through a pointer to member, in member order.
  const auto coordinates = [&](double ScanSample::*coordinate) {
    std::vector<double> values;
    values.reserve(group.members.size());
    for (const auto s : group.members) values.push_back(samples[s].*coordinate);
    return values;
  };
  const SnappedAxis polars = SnapAxis(coordinates(&ScanSample::polar), tolerance);
  // Azimuths snap with a full-turn period, so values on either side of 0 can share a line.
  const SnappedAxis azimuths = SnapAxis(coordinates(&ScanSample::azimuth), tolerance, FullTurn);
  // Members are in scan order, so the front one gives the incidence's first line.
  const std::int64_t firstLine = samples[group.members.front()].line;
  // The first axis that is too wide adds one problem and drops the whole incidence.
  for (const auto& [axis, column] : {std::pair{&polars, names[0]}, {&azimuths, names[1]}})
    if (const std::string problem = ProblemOfWidth(*axis, tolerance, column); !problem.empty()) {
      problems.Add(fmt::format("{} line {}: {}: {}", name, firstLine, incidence, problem));
      return;
    }
  const std::size_t width = azimuths.lines.size();
  const std::size_t cells = polars.lines.size() * width;
  // The floor of 2^20 cells dominates until an incidence has more than 262144 samples, so only
  // very large incidences with unaligned rows fail here.
  const std::size_t limit = std::max(CellsPerSampleLimit * group.members.size(), CellsAlwaysAllowed);
  if (cells > limit) {
    problems.Add(fmt::format(
        "{} line {}: {}: its {} samples lie on {} {} by {} {} values, a grid of {} cells, more "
        "than {} per sample: its rows do not share their {} values (nor its columns their {} "
        "values) within the snapping tolerance {} degrees",
        name, firstLine, incidence, group.members.size(), polars.lines.size(), names[0], width,
        names[1], cells, CellsPerSampleLimit, names[1], names[0], tolerance));
    return;
  }

  // Cells start at 0, so with MissingCells::Keep an absent cell holds 0 and is marked false in
  // `present`.
  MeasuredGrid grid{polars.lines, azimuths.lines, std::vector<double>(cells, 0.0)};
  std::vector<bool> present(cells, false);
  // Each sample's cell, sorted by cell and then by line, so that repeats lie side by side.
  std::vector<std::pair<std::size_t, std::uint32_t>> cellOf;
  cellOf.reserve(group.members.size());
  for (const auto s : group.members) {
    const std::size_t p = polars.LineOf(samples[s].polar);
    const std::size_t q = azimuths.LineOf(samples[s].azimuth);
    // Cells are row-major by polar line: cell = p * width + q.
    cellOf.emplace_back(p * width + q, s);
    // Takes the larger of the incidence displacement already stored by GridsOfSamples and this
    // sample's shift onto its polar and azimuth lines.
    moved[s] = std::max({moved[s], AngleDistance(grid.polars[p], samples[s].polar, 0.0),
                         AngleDistance(grid.azimuths[q], samples[s].azimuth, FullTurn)});
  }
  // Sorting the pairs orders by cell, then by sample index. Within a cell, the earliest sample
  // comes first and is the one kept.
  std::sort(cellOf.begin(), cellOf.end());
  for (std::size_t k = 0; k < cellOf.size(); ++k) {
    const auto [cell, s] = cellOf[k];
    const ScanSample& sample = samples[s];
    // Each later sample in a cell is compared only with the one just before it, so a third sample
    // names the second.
    if (k > 0 && cellOf[k - 1].first == cell) {
      const ScanSample& earlier = samples[cellOf[k - 1].second];
      // Identical angles are a true repeat. Different angles mean distinct values that snapped
      // onto one grid line.
      if (sample.polar == earlier.polar && sample.azimuth == earlier.azimuth)
        problems.Add(fmt::format("{} line {}: {} {} {} {} {} repeats line {}", name,
                                         sample.line, incidence, names[0], sample.polar, names[1],
                                         sample.azimuth, earlier.line));
      else
        problems.Add(fmt::format(
            "{} line {}: {} {} {} {} {} falls on the grid point {} {} {} {} of line {} (angles "
            "less than {} degrees apart are one grid line)",
            name, sample.line, incidence, names[0], sample.polar, names[1], sample.azimuth,
            names[0], grid.polars[cell / width], names[1], grid.azimuths[cell % width],
            earlier.line, tolerance));
      continue;
    }
    // Only the first sample of each cell reaches this point.
    present[cell] = true;
    grid.values[cell] = sample.value;
  }

  // Example: 8 absent cells give five messages naming points, then one saying 3 more are missing.
  if (missing == MissingCells::Refuse) {
    std::size_t absent = 0;
    for (std::size_t cell = 0; cell < cells; ++cell) {
      if (present[cell]) continue;
      if (++absent <= MaxMissingReportedPerNode)
        problems.Add(fmt::format(
            "{}: {} has no sample at {} {} {} {} (an incidence's samples must fill a grid of its "
            "{} by its {} values)",
            name, incidence, names[0], grid.polars[cell / width], names[1],
            grid.azimuths[cell % width], names[0], names[1]));
    }
    if (absent > MaxMissingReportedPerNode)
      problems.Add(fmt::format("{}: {} lacks {} more grid points", name, incidence,
                                       absent - MaxMissingReportedPerNode));
  }
  // The incidence is appended even when this group added problems; GridsOfSamples clears
  // everything afterwards.
  out.incidences.push_back(MeasuredIncidence{group.theta, group.phi, firstLine, std::move(grid)});
  out.present.push_back(std::move(present));
}

}  // namespace

std::size_t SnappedAxis::LineOf(double value) const {
  // `value` must be one of `values`; lower_bound then lands exactly on its index in the sorted,
  // deduplicated list.
  const auto at = std::lower_bound(values.begin(), values.end(), value) - values.begin();
  return lineOfValue[static_cast<std::size_t>(at)];
}

SnappedAxis SnapAxis(std::vector<double> values, double tolerance, double period) {
  std::sort(values.begin(), values.end());
  // Values are deduplicated, so with tolerance 0 every distinct value becomes its own line.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  SnappedAxis axis;
  axis.values = std::move(values);
  const std::vector<double>& v = axis.values;
  // No values gives no lines and a width of 0.
  if (v.empty()) return axis;
  // Each run of values: their sum, count and first and last value.
  struct Run {
    double sum;
    std::size_t count;
    double from;
    double to;
  };
  std::vector<Run> runs = {{v[0], 1, v[0], v[0]}};
  axis.lineOfValue.assign(v.size(), 0);
  for (std::size_t i = 1; i < v.size(); ++i) {
    // A gap larger than the tolerance starts a new run. With tolerance 0.025, the values 10.00,
    // 10.01, 10.02 and 10.10 form the runs 10.00 to 10.02 (placed at 10.01) and 10.10. Runs chain,
    // so one run can span more than the tolerance.
    if (v[i] - v[i - 1] > tolerance) runs.push_back({0.0, 0, v[i], v[i]});
    Run& run = runs.back();
    run.sum += v[i];
    ++run.count;
    run.to = v[i];
    axis.lineOfValue[i] = runs.size() - 1;
  }
  // A run that closes round the turn joins the first, its values a turn lower.
  if (period > 0.0 && runs.size() > 1 && v.front() + period - v.back() <= tolerance) {
    const Run last = runs.back();
    runs.pop_back();
    runs.front().sum += last.sum - period * static_cast<double>(last.count);
    runs.front().count += last.count;
    runs.front().from = last.from - period;
    for (auto& line : axis.lineOfValue)
      if (line == runs.size()) line = 0;
  }
  std::vector<double> places;
  for (const Run& run : runs) {
    double place = run.sum / static_cast<double>(run.count);
    // A joined run's mean may fall below 0; for example, −0.005 becomes 359.995.
    if (period > 0.0 && place < 0.0) place += period;
    if (period > 0.0 && place >= period) place -= period;
    places.push_back(place);
    // A joined run's span starts from a value a turn lower, so it is measured across the turn.
    if (run.to - run.from > axis.widest) {
      axis.widest = run.to - run.from;
      axis.widestFrom = run.from;
      axis.widestTo = run.to;
    }
  }
  // Places in increasing order (a run closed round the turn may have gone last).
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
  // rank maps each run's index to its sorted position; lineOfValue is then renumbered through it.
  std::vector<std::size_t> rank(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = k;
    axis.lines.push_back(places[order[k]]);
  }
  for (auto& line : axis.lineOfValue) line = rank[line];
  return axis;
}

ScanGrids GridsOfSamples(std::vector<ScanSample> samples, const std::string& name,
                         DataFrame frame, MissingCells missing, double tolerance) {
  ScanGrids out;
  // No samples gives no grids, problems or notes.
  if (samples.empty()) return out;
  const auto coordinates = [&](double ScanSample::*coordinate) {
    std::vector<double> values;
    values.reserve(samples.size());
    for (const auto& sample : samples) values.push_back(sample.*coordinate);
    return values;
  };
  SnappedAxis thetas = SnapAxis(coordinates(&ScanSample::thetaIn), tolerance);
  SnappedAxis phis = SnapAxis(coordinates(&ScanSample::phiIn), tolerance, FullTurn);
  // A too-wide incidence axis stops everything with one problem before any incidence is arranged.
  for (const auto& [axis, column] : {std::pair{&thetas, "theta_in"}, {&phis, "phi_in"}})
    if (const std::string problem = ProblemOfWidth(*axis, tolerance, column); !problem.empty()) {
      out.problems.Add(fmt::format("{}: {}", name, problem));
      return out;
    }
  // Node placement happens after the width check, so the checked widths are those of the unplaced
  // lines.
  for (double& line : thetas.lines) line = PlaceOnNode(line, PolarNodeSpacing, tolerance);
  for (double& line : phis.lines) line = PlaceOnNode(line, AzimuthNodeSpacing, tolerance);

  // The incidences in the order of their first lines.
  std::vector<IncidenceGroup> groups;
  // Maps each placed (theta, phi) pair to its index in `groups`, keeping the order of first
  // appearance.
  std::map<std::pair<double, double>, std::size_t> groupOf;
  std::vector<double> moved(samples.size(), 0.0);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const double theta = thetas.lines[thetas.LineOf(samples[s].thetaIn)];
    const double phi = phis.lines[phis.LineOf(samples[s].phiIn)];
    const auto [entry, added] = groupOf.try_emplace({theta, phi}, groups.size());
    if (added) groups.push_back(IncidenceGroup{theta, phi, {}});
    groups[entry->second].members.push_back(static_cast<std::uint32_t>(s));
    // Starts each sample's displacement with its incidence shift; ArrangeIncidence later raises it
    // by the cell shift.
    moved[s] = std::max(AngleDistance(theta, samples[s].thetaIn, 0.0),
                        AngleDistance(phi, samples[s].phiIn, FullTurn));
  }
  // Every group is arranged even after an earlier one fails, so all problems are reported
  // together.
  for (const auto& group : groups)
    ArrangeIncidence(samples, group, name, frame, missing, tolerance, out, moved);
  // The result is all or nothing: any problem leaves no incidences at all.
  if (!out.problems.Empty()) {
    out.incidences.clear();
    out.present.clear();
    return out;
  }
  Moves moves;
  for (const double distance : moved) moves.Add(distance);
  // The note appears only when some sample actually moved. A scan already on its grid moves
  // nothing and gets no note.
  if (moves.samples > 0)
    out.notes.push_back(fmt::format(
        "{}: angles less than {} degrees apart taken as one grid line (--snap): {} of {} samples "
        "moved, by at most {:.3g} degrees",
        name, tolerance, moves.samples, samples.size(), moves.farthest));
  return out;
}

}  // namespace korvalin::tables
