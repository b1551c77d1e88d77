// A scan's samples arranged on one grid per incidence, as instruments log
// them: angles that carry encoder jitter, logged positions, uneven rasters and
// points missing. On each axis (theta_in and phi_in over the whole scan; the
// polar angle and the azimuth within each incidence) the distinct values are
// sorted and split wherever two neighbours lie more than the snapping
// tolerance apart; each run of values is one grid line, placed at their mean
// (an incidence line within the tolerance of a node's angle is placed on the
// node). Values on a grid already stay exactly where they are. A line wider
// than WidestLineInTolerances tolerances is a raster finer than the tolerance
// can tell apart, and a grid of more than CellsPerSampleLimit cells per sample
// (and more than CellsAlwaysAllowed) has rows that do not share their azimuths:
// both are refused, naming the incidence, before any grid is allocated, so that
// memory and time stay proportional to the samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::tables {

// The default snapping tolerance, degrees: encoder jitter of up to 0.01 degrees
// either way keeps one line's values within 0.02 of each other.
constexpr double DefaultSnapTolerance = 0.025;
// The help text of --snap, for every command that reads a scan.
inline constexpr const char* SnapHelp =
    "scan angles of one incidence less than this many degrees apart are one grid line, placed at "
    "their mean (0: only equal angles; default 0.025)";

// The widest a line may run, in tolerances: a raster finer than this chains together.
constexpr double WidestLineInTolerances = 4.0;
// The largest grid per incidence: this many cells per sample, or CellsAlwaysAllowed.
constexpr std::size_t CellsPerSampleLimit = 4;
constexpr std::size_t CellsAlwaysAllowed = std::size_t{1} << 20;

// One sample as read from one line, angles in degrees.
struct ScanSample {
  std::int64_t line;
  double thetaIn;
  double phiIn;
  double polar;
  double azimuth;
  double value;
};

// The grid lines of one axis: the distinct values, increasing; the line each
// of them belongs to; and each line's place, increasing.
struct SnappedAxis {
  std::vector<double> values;
  std::vector<std::size_t> lineOfValue;
  std::vector<double> lines;
  double widest = 0.0;  // the widest span of one line's values
  double widestFrom = 0.0;
  double widestTo = 0.0;

  // The line of a value that is one of `values`.
  std::size_t LineOf(double value) const;
};

// The grid lines of the values less than `tolerance` apart (0: only equal
// values share a line); with a period (360 for azimuths) a run may close round
// the turn, its place kept in [0, period).
SnappedAxis SnapAxis(std::vector<double> values, double tolerance, double period = 0.0);

// What becomes of the points of an incidence's grid that have no sample: an
// error each, or kept at 0 and marked absent in `present`.
enum class MissingCells { Refuse, Keep };

// The incidences in the order of their first lines and, per incidence, which
// cells (p * azimuths + q) hold a sample; or every problem, each naming the
// file `name` and the line or the incidence; and a note when angles were moved.
struct ScanGrids {
  std::vector<MeasuredIncidence> incidences;
  std::vector<std::vector<bool>> present;
  ProblemList problems;
  std::vector<std::string> notes;
};

// Arranges the samples, in line order, on grids; `frame` names the columns in messages.
ScanGrids GridsOfSamples(std::vector<ScanSample> samples, const std::string& name,
                         DataFrame frame, MissingCells missing, double tolerance);

}  // namespace korvalin::tables
