// Conditioning a measured scan before it is fitted or made into tables, in
// steps, each reporting what it removed or filled:
//   max polar   cull points farther than the limit from the surface normal (grazing);
//   cone        exclude a cone around the incident beam (the direction k the
//               undeviated beam keeps) or the specular direction (k mirrored in
//               the surface), where an instrument shades itself;
//   outliers    reject points farther, in ln, from the median of their four
//               nearest neighbours in azimuth on the same polar row than a
//               number of robust spreads of all such distances (and than a factor 1.25);
//   symmetry    average each point of a ray-frame grid with its images (those
//               with data) under the declared symmetry of alpha: isotropic
//               (every alpha of the row), bilateral (alpha and -alpha) or
//               quadrilateral (alpha, -alpha, 180 - alpha, 180 + alpha); refused
//               where the points depart from the mean of their images by more
//               than 1.5 times the spread between neighbours in azimuth;
//   fill        give each cell without data a value interpolated in the grid:
//               linearly in azimuth between the nearest cells of its row that
//               hold data (round the turn), else in polar angle between the
//               nearest of its column (held beyond the last).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::tables {

enum class ConeCentre { Beam, Specular };
enum class Symmetry { None, Isotropic, Bilateral, Quadrilateral };

struct ConditioningOptions {
  std::optional<double> maxPolar;  // degrees from the normal
  double excludeCone = 0.0;        // half-angle, degrees; 0 excludes nothing
  ConeCentre around = ConeCentre::Beam;
  std::optional<double> outliers;  // threshold in robust spreads
  Symmetry symmetry = Symmetry::None;
};

// The default of --max-polar for a fit, degrees.
constexpr double DefaultMaxPolar = 85.0;

// The symmetry `--symmetry` names (none, isotropic, bilateral, quadrilateral); nothing for another
// name.
std::optional<Symmetry> SymmetryNamed(const std::string& name);

// A scan being conditioned: the incidences, whether each cell holds data, and
// a line for each step telling what it did.
struct ConditionedScan {
  std::vector<MeasuredIncidence> incidences;
  std::vector<std::vector<bool>> present;  // per incidence, per cell p * azimuths + q
  std::vector<std::string> report = {};
};

// Runs the steps the options ask for; the problems (each naming the file
// `name` and the option) when the options do not fit the data.
std::vector<std::string> ConditionScan(ConditionedScan& scan, DataFrame frame,
                                       const ConditioningOptions& options, const std::string& name);

// A line telling how many cells of the grids the file left without a sample, if any.
std::optional<std::string> MissingCellsLine(const ConditionedScan& scan);

// Fills every cell without data; the problems when an incidence has no cell with data left.
std::vector<std::string> FillEmptyCells(ConditionedScan& scan, const std::string& name);

}  // namespace korvalin::tables
