// A model sampled at one node, as the builder integrates it: the polar
// density on knots fine where the model has its features, and for each
// whole-degree ring the azimuth density on knots over a full turn.
#pragma once

#include <vector>

#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// How finely one node of one model is sampled.
struct NodeSampling {
  double end;       // the last polar knot: the support end, at most 180
  double fineStep;  // step below fineLimit
  double fineLimit;
  int azimuthKnots;  // per full turn; 1 for a model that ignores the azimuth
};

// The sampling of a model at a node, from its support end and its narrowest
// feature: polar steps of a fortieth of the feature within [0.001, 0.1]
// degrees over the first five feature widths (up to 86 for models that do not
// depend on the azimuth), 0.1 degree beyond them, 0.5 degree beyond 86.
NodeSampling NodeSamplingOf(const ScatterModel& model, const IncidenceNode& node);

// Polar knots from 0 to the end: every whole degree and the end itself, each
// degree cut into equal steps no longer than the step that applies there.
std::vector<double> PolarKnots(const NodeSampling& sampling);

// Azimuth knots 0, 360/n, ... 360 over one full turn.
std::vector<double> AzimuthKnots(int count);

// The model sampled at one node: at each polar knot the polar density
// sin G times the integral of I over the azimuth, and for each whole-degree
// ring below 86 the azimuth density, the integral of I sin G over the ring,
// at each azimuth knot (the knot at 360 repeats the one at 0), and the same
// for each of its RingSlices slices of G.
constexpr int RingSlices = 4;  // quarter degrees, the width of a fidelity cell

struct SampledModel {
  std::vector<double> polarKnots;
  std::vector<double> polarDensity;
  std::vector<double> azimuthKnots;
  std::vector<std::vector<double>> ringDensity;
  std::vector<std::vector<double>> sliceDensity;  // slice s of ring i at RingSlices i + s
};

SampledModel SampleModel(const ScatterModel& model, const IncidenceNode& node,
                         const NodeSampling& sampling);

}  // namespace korvalin::tables
