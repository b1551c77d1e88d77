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

struct TargetScatter {
  ProjectedCells cells;  // probability per projected cell, summing to 1
  tables::CumulativeCurve polar;  // density of G, its integral ending at 1
};

// The model's intensity toward a direction at the node, or 0 where no table
// can carry it: at 86 degrees or more, or below the surface.
double CarriedIntensity(const tables::ScatterModel& model, const tables::IncidenceNode& node,
                        const tables::ModelAngles& angles);

// The target at a node, integrated on `workers` threads. Empty cells and an
// empty curve when the model carries no light there.
TargetScatter TargetScatterAt(const tables::ScatterModel& model, const tables::IncidenceNode& node,
                              int workers);

}  // namespace korvalin::fidelity
