/*
 * Builds the table sets the trace tests run against and runs their traces. TopHatTable fills a
 * cone table entry by entry in closed form, and KnownModelSet varies it from node to node. The
 * other sets come from the library's table builder fed a named model. TraceAt traces on two
 * threads over a surface whose normal is +z.
 */
#include "TraceFixtures.h"

#include <cmath>

#include <stdexcept>

#include "common/RayFrame.h"
#include "storage/TableSetFiles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "support/LibraryInstance.h"

namespace korvalin::trace::testing {

ScatterTable TopHatTable(double halfAngle, double azimuthPower) {
  ScatterTable table{};
  // 1 - cos H is the cone's solid angle over 2 pi, so entry j takes the fraction j/100 of it and
  // entry 0 lies at 0 degrees.
  const double oneLessCos = 1.0 - std::cos(halfAngle * Deg);
  for (int j = 0; j < PolarQuantileCount; ++j)
    table.PolarQuantiles[j] = std::acos(1.0 - j / 100.0 * oneLessCos) * InverseDeg;
  table.SpareValue = 1.0;
  for (int i = 0; i < AzimuthRowCount; ++i) {
    // Each row raises the power by 0.01, so no two rows are alike; c = 0 always maps to 0 degrees.
    const double power = azimuthPower + i / 100.0;
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      table.AzimuthQuantiles[i][c] = static_cast<float>(360.0 * std::pow(c / 360.0, power));
  }
  return table;
}

std::vector<ScatterTable> KnownModelSet(double scale) {
  std::vector<ScatterTable> tables = MakeEmptyTableSet();
  for (int k = 0; k < TableCount; ++k)
    tables[k] = TopHatTable(scale * (6.0 + k / 4.0), 1.0 + k / 50.0);
  return tables;
}

namespace {

std::vector<ScatterTable> BuiltSet(const ToolResult<tables::BuiltModel>& model,
                                   tables::TableEntries entries = tables::TableEntries::LeastLoss) {
  // A failed model result throws instead of yielding an empty set.
  if (!model) throw std::runtime_error("no such model");
  return tables::BuildScatterTableSet(*model->model, entries).tables;
}

}  // namespace

std::vector<ScatterTable> DefaultSet(bool exactQuantiles) {
  return BuiltSet(tables::MakeEllipticalModel(20.0, 5.0), exactQuantiles
                                                              ? tables::TableEntries::Quantiles
                                                              : tables::TableEntries::LeastLoss);
}
std::vector<ScatterTable> TopHatSet(double halfAngle) {
  return BuiltSet(tables::MakeTopHatModel(halfAngle));
}
std::vector<ScatterTable> GaussianSet(double fwhm) {
  return BuiltSet(tables::MakeGaussianModel(fwhm));
}

TracedRays TraceAt(UserScatterDefinitionFunction scatter, const std::string& directory,
                   double theta, double phi, std::uint64_t rays, std::uint64_t seed) {
  TraceRequest request{scatter, SurfaceSettings{}, DirectionFromAngles(theta, phi), 0, rays, seed,
                       2};
  // The surface reads the tables from `directory`, with the normal along +z.
  request.surface = {directory, 1.0, NormalUp};
  return TraceRays(request, nullptr);
}

const char* ModulePath() { return korvalin::testing::BuiltModulePath(); }
const char* CaptionOnlyModulePath() { return CAPTION_ONLY_MODULE_PATH; }

}  // namespace korvalin::trace::testing
