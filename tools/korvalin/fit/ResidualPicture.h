// The picture of a fit at one incidence: the map of the residuals
// ln(value / model) over the grid the data were read on (polar rows by azimuth
// columns, cells without a fitted point grey), and the cuts through the
// incident ray along the plane of incidence and across it, each with its data,
// the fitted model and the residuals.
#pragma once

#include <optional>
#include <string>

#include "common/ToolResult.h"
#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

// The signed angle, degrees, of direction s from the incident ray k within the
// plane of incidence, positive toward larger angles from the normal (toward
// v x k, v = (-sin phi, cos phi, 0) the plane's normal); nothing when s lies
// more than half a degree off the plane.
std::optional<double> AngleInPlaneOfIncidence(const FitIncidence& incidence, const Direction& s);

// ln data - ln model of each fitted point of incidence `index`, by cell of its
// grid of `rows` by `columns` (row by row); NaN where no point was fitted.
std::vector<double> ResidualCells(const FitOutcome& outcome, int index, std::size_t rows,
                                  std::size_t columns);

// Draws incidence `index` of the fit into a PNG file, or says why not in a message naming the path.
ToolStatus DrawResidualPicture(const FitData& data, const FitOutcome& outcome, int index,
                               const std::string& path);

// The picture of an incidence for --png FILE: FILE-THETA-PHI.png (FILE less its .png).
std::string ResidualPicturePath(const std::string& png, const FitIncidence& incidence);

}  // namespace korvalin::fit
