// A scattering model: the radiant intensity per solid angle of the scattered
// light, as a function of the scattered direction in the ray frame, for light
// incident at one node of the grid.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korvalin/tables/builder/IncidenceNode.h"

namespace korvalin::tables {

class ScatterModel {
 public:
  virtual ~ScatterModel() = default;

  // Intensity toward the direction at `angles`, up to a constant factor; never negative.
  virtual double Intensity(const IncidenceNode& node, const ModelAngles& angles) const = 0;

  // The polar angle (degrees from the incident ray) beyond which the intensity
  // is zero; 180 where the intensity has no such end.
  virtual double SupportEnd(const IncidenceNode& node) const = 0;

  // The narrowest angular feature of the intensity, in degrees, which the
  // sampling of the model must resolve.
  virtual double FeatureWidth(const IncidenceNode& node) const = 0;

  // False when the intensity depends on the polar angle G alone.
  virtual bool DependsOnAzimuth() const = 0;

  // True when the intensity, in the ray frame, is the same at every node.
  virtual bool SameForEveryNode() const = 0;
};

// A model built from its options (the result of a factory is a BuiltModel or
// the message that says which option is wrong), with what its maker should
// know about the data it came from (warnings), and how its files were read
// (notes, e.g. semicolons with decimal commas), and the facts of its data the
// set's record keeps (key and value, e.g. each node's transmittance).
struct BuiltModel {
  std::unique_ptr<ScatterModel> model;
  std::vector<std::string> warnings = {};
  // Warnings the model's source carries from an earlier verdict (a fit's):
  // make passes them on, into its output, its exit status and the set's record.
  std::vector<std::string> carriedWarnings = {};
  std::vector<std::string> notes = {};
  std::vector<std::pair<std::string, std::string>> facts = {};
};

}  // namespace korvalin::tables
