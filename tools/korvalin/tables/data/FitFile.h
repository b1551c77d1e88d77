// The file `korvalin fit --out` writes and `tables make --from-fit` reads: a
// fitted analytic model as "key value" lines, '#' starting a comment line.
//   model gaussian    fwhm F
//   model elliptical  fwhm-a FA, fwhm-b FB
//   model abg         A, B, g
// and, with any of them, `floor f`: a Lambertian term f cos(theta_s) added to
// the intensity where cos(theta_s) > 0 (for the gaussians relative to their peak 1).
// The fit's warnings are comment lines "# warning: TEXT", which the reader keeps,
// so that a set made from the file carries them.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace korvalin::tables {

struct FittedModel {
  std::string model;                                       // gaussian, elliptical or abg
  std::vector<std::pair<std::string, double>> parameters;  // in the order the model lists them
  double floor = 0.0;
};

// The keys of a model's parameters in order; empty for an unknown model.
std::vector<std::string> FitFileKeysOf(const std::string& model);

// How a comment line that holds one of the fit's warnings begins.
inline constexpr char WarningComment[] = "# warning: ";

// The file's text: a comment line per entry of `comments`, one per warning of
// the fit, then the model.
std::string FitFileText(const FittedModel& fitted, const std::vector<std::string>& comments,
                        const std::vector<std::string>& warnings = {});

// The model, or every problem found, each naming the file and the line; and
// the fit's warnings the file carries.
struct FitFileReading {
  FittedModel fitted;
  std::vector<std::string> errors;
  std::vector<std::string> warnings = {};
};

// Reads the text; `name` is the file name used in the messages.
FitFileReading ParseFitFile(std::istream& input, const std::string& name);

// Reads a file.
FitFileReading ReadFitFile(const std::string& path);

}  // namespace korvalin::tables
