// What the tables at a node are meant to make the library draw: the model's
// light over the directions a table can hold (G below 86 degrees) that leave
// on the normal's side of a surface whose normal is +z, as a probability.
// Light elsewhere no table can carry; the library draws again where a table
// puts it (below the surface), so both distributions are compared on what is
// left of them.
#pragma once

#include "common/ProjectedGrid.h"
#include "korvalin/tables/builder/CumulativeCurve.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::fidelity {

// The target's light per projected cell and its density of G: as integrals of
// the intensity, or normalised to probabilities (NormalisedTarget).
// beyondReach is the share of the model's whole light (over every G it
// reaches, wherever it leaves) at 86 degrees or more, where no table reaches.
struct TargetScatter {
  ProjectedCells cells;
  tables::CumulativeCurve polar;
  double beyondReach = 0.0;
};

// The model's intensity toward a direction at the node, or 0 where no table
// can carry it: at 86 degrees or more, or below the surface.
double CarriedIntensity(const tables::ScatterModel& model, const tables::IncidenceNode& node,
                        const tables::ModelAngles& angles);

// The integrals of the target at a node, on `workers` threads. For a model
// the same at every node, `horizonFree` may give its integrals at a node the
// horizon does not cut (normal incidence): every cell and ring of G that the
// horizon at `node` cannot reach is taken from it.
TargetScatter TargetIntegralsAt(const tables::ScatterModel& model,
                                const tables::IncidenceNode& node, int workers,
                                const TargetScatter* horizonFree = nullptr);

// The integrals as probabilities: cells summing to 1, a curve ending at 1;
// unchanged where they hold no light.
TargetScatter NormalisedTarget(TargetScatter integrals);

// How far from the ray nothing leaves below the surface at the node: 90
// degrees less the incidence angle.
double HorizonDistance(const tables::IncidenceNode& node);

}  // namespace korvalin::fidelity
