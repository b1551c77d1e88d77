// Table sets from a closed-form model, and the `korvalin` command run as a user runs it.
#pragma once

#include <string>
#include <vector>

#include "base/EntryPoints.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/TraceRun.h"
#include "support/CommandRun.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace::testing {

// A top-hat cone of half-angle H degrees: polar entry j at cumulative
// probability j/100 is acos(1 - j/100 (1 - cos H)), directions spread evenly
// over the cone's solid angle. Azimuth row i is alpha_c = 360 (c/360)^p with
// p = azimuthPower + i/100: uneven, and different from row to row.
ScatterTable TopHatTable(double halfAngle, double azimuthPower);

// 35 top-hat tables that differ from node to node (half-angle 6 + k/4 degrees
// and azimuth power 1 + k/50 at TableRow k), every half-angle scaled by `scale`.
std::vector<ScatterTable> KnownModelSet(double scale = 1.0);

// The default set of the main job: an elliptical Gaussian 20 by 5 degrees
// wide, with the entries `make` chooses by default (least loss) or the exact quantiles.
std::vector<ScatterTable> DefaultSet(bool exactQuantiles = false);

// The set `korvalin tables make --model tophat --half-angle H` writes.
std::vector<ScatterTable> TopHatSet(double halfAngle);

// The set `korvalin tables make --model gaussian --fwhm W` writes.
std::vector<ScatterTable> GaussianSet(double fwhm);

const Direction NormalUp{0.0, 0.0, 1.0};

// `rays` rays traced on two threads through `scatter`, given the tables in
// `directory`, at the incidence (theta, phi), seeds from `seed`.
TracedRays TraceAt(UserScatterDefinitionFunction scatter, const std::string& directory,
                   double theta, double phi, std::uint64_t rays, std::uint64_t seed);

// The test of traced rays against an expected distribution.
inline ChiSquareResult FitOf(const TracedRays& traced, const ExpectedScatter& expected) {
  return TestGoodnessOfFit(traced.tally.directions, expected.scattered);
}

// The built `korvalin` command, run as a user runs it.
using korvalin::testing::CommandRun;
using korvalin::testing::RunKorvalin;

// Path of the built module, and of a module that lacks the scattering entry point.
const char* ModulePath();
const char* CaptionOnlyModulePath();

}  // namespace korvalin::trace::testing
