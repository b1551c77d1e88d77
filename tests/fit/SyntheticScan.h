// Synthetic scans of known models for the fit's tests: the intensities of the
// models `tables make` builds, with a Lambertian floor, multiplicative noise
// (lognormal, 5% by default, unbiased in log space), optionally a detector's
// additive noise rectified at 0 (a reading below 0 reads 0), and a share of
// outliers scaled up or down by e^1.5 to e^3; reproducible from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::testing {

struct ScanTruth {
  std::string model;               // gaussian, elliptical or abg
  std::vector<double> shape;       // F; FA, FB; or A, B, g
  double floor = 0.0;              // Lambertian floor (relative to the peak for the gaussians)
  std::vector<double> peaks = {};  // the gaussians' peak at each incidence
};

struct ScanNoise {
  double multiplicative = 0.05;  // standard deviation of ln(value / truth)
  double outlierShare = 0.01;
  double additive = 0.0;  // standard deviation of the detector's additive noise, in the scan's units
};

// The incidences (theta_in, phi_in) and the ray-frame grid of a scan.
struct ScanLayout {
  std::vector<std::pair<double, double>> incidences;
  std::vector<double> polars;
  std::vector<double> azimuths;
};

// The model's intensity at G and alpha (degrees) in the ray frame of the incidence, floor included.
double TrueIntensity(const ScanTruth& truth, int incidence, double theta, double phi, double polar,
                     double azimuth);

// The noisy scan of the truth on the layout.
std::vector<tables::MeasuredIncidence> SyntheticScan(const ScanTruth& truth,
                                                     const ScanLayout& layout,
                                                     const ScanNoise& noise, std::uint64_t seed);

// The scan as the CSV `tables make --model measured` reads (ray frame).
std::string ScanCsv(const std::vector<tables::MeasuredIncidence>& incidences);

// Evenly spaced values from `from` to `to` in `count` steps (count + 1 values).
std::vector<double> Steps(double from, double to, int count);

}  // namespace korvalin::testing
