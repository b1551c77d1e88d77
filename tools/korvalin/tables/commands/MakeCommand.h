// `korvalin tables make --model MODEL [options] --out DIR`: writes the 35
// table files of a model.
#pragma once

#include <set>
#include <string>

#include <CLI/CLI.hpp>

#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// The options of `make` as given on the command line; `given` holds the long
// names (e.g. "--fwhm") of the model options that were given.
struct MakeOptions {
  std::string model;
  double fwhm = 0.0;
  double fwhmA = 0.0;
  double fwhmB = 0.0;
  double halfAngle = 0.0;
  double abgA = 0.0;
  double abgB = 0.0;
  double abgG = 0.0;
  std::string csv;
  std::string out;
  std::set<std::string> given;
  std::string csvA;
  std::string csvB;
  std::string between;   // separable or elliptical
  std::string extend;    // ray-frame or direction-cosines; empty: every node has its own data
  std::string quantity = "intensity";  // or bsdf
  std::string frame = "ray";           // or surface
  bool replace = false;  // a set already in the folder may be replaced
};

// The names of the models, for --model.
std::vector<std::string> ModelNames();

// The model the options name, or the message that says which option is wrong
// or missing, or what is wrong in the CSV file.
ModelOrError ModelOfOptions(const MakeOptions& options);

// Registers `make` under `tables`; its exit status is left in `status`.
void AddMakeCommand(CLI::App& tables, int& status);

}  // namespace korvalin::tables
