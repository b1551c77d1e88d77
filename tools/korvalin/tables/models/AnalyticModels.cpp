/*
 * Implements the gaussian, elliptical, top-hat and ABg scatter models as ScatterModel subclasses,
 * each answering intensity, support end, feature width and the two shape flags. The factories at
 * the end check the option values and return either a model or a null model with a message naming
 * the option. Only the ABg model reads the node; the other three depend on the angles alone.
 */
#include "korvalin/tables/models/AnalyticModels.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

// 4 ln 2: exp(-FourLn2 (x/F)^2) falls to one half at x = F/2.
const double FourLn2 = 4.0 * std::log(2.0);

// The error for an option whose value is not a positive finite number.
std::string NotPositive(const char* option, double value) {
  // Used for the width options, which are in degrees.
  return fmt::format("{} must be a positive finite number of degrees, not {}", option, value);
}

class GaussianModel : public ScatterModel {
 public:
  explicit GaussianModel(double fwhm) : fwhm_(fwhm) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    // At polar = fwhm the value is exp(−4 ln 2) = 1/16.
    const double x = angles.polar / fwhm_;
    return std::exp(-FourLn2 * (x * x));
  }
  // A Gaussian never reaches zero, so its support runs to the backward limit.
  double SupportEnd(const IncidenceNode&) const override { return BackwardPolarAngle; }
  double FeatureWidth(const IncidenceNode&) const override { return fwhm_; }
  bool DependsOnAzimuth() const override { return false; }
  bool SameForEveryNode() const override { return true; }

 private:
  double fwhm_;
};

class EllipticalModel : public ScatterModel {
 public:
  EllipticalModel(double fwhmA, double fwhmB) : fwhmA_(fwhmA), fwhmB_(fwhmB) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    // At alpha 0 this is the gaussian of width fwhmA, and at alpha 90 the one of width fwhmB. Half
    // of fwhmA at alpha 0 gives 0.5.
    const double alongA = angles.cosAzimuth / fwhmA_;
    const double alongB = angles.sinAzimuth / fwhmB_;
    const double g2 = angles.polar * angles.polar;
    return std::exp(-FourLn2 * g2 * (alongA * alongA + alongB * alongB));
  }
  double SupportEnd(const IncidenceNode&) const override { return BackwardPolarAngle; }
  // The narrower axis sets the scale of the feature.
  double FeatureWidth(const IncidenceNode&) const override { return std::min(fwhmA_, fwhmB_); }
  bool DependsOnAzimuth() const override { return true; }
  // The node is never read, so every node gets the same table.
  bool SameForEveryNode() const override { return true; }

 private:
  double fwhmA_;
  double fwhmB_;
};

class TopHatModel : public ScatterModel {
 public:
  explicit TopHatModel(double halfAngle) : halfAngle_(halfAngle) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    // The bound is inclusive: polar equal to the half-angle gives 1.
    return angles.polar <= halfAngle_ ? 1.0 : 0.0;
  }
  // Nothing lies beyond the half-angle, so the support ends there.
  double SupportEnd(const IncidenceNode&) const override { return halfAngle_; }
  double FeatureWidth(const IncidenceNode&) const override { return halfAngle_; }
  bool DependsOnAzimuth() const override { return false; }
  bool SameForEveryNode() const override { return true; }

 private:
  double halfAngle_;
};

class AbgModel : public ScatterModel {
 public:
  AbgModel(double a, double b, double g) : a_(a), b_(b), g_(g), halfG_(0.5 * g) {}
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const Direction s = ScatteredDirection(node, angles);
    // A scattered direction with n ≤ 0 or n NaN carries nothing.
    if (!(s.n > 0.0)) return 0.0;
    // |beta - beta0|^g as (|beta - beta0|^2)^(g/2).
    const double dl = s.l - node.frame.k.l;
    const double dm = s.m - node.frame.k.m;
    // With dl = dm = 0 and g > 0 the peak is n·A/B; with g = 0 the power is 1 everywhere, giving
    // n·A/(B + 1).
    return s.n * a_ / (b_ + std::pow(dl * dl + dm * dm, halfG_));
  }
  // Directions beyond the surface plane carry nothing; the farthest of them
  // from the incident ray lies 90 degrees plus the incidence angle away.
  double SupportEnd(const IncidenceNode& node) const override { return 90.0 + node.theta; }
  // The core of the distribution, where |beta - beta0|^g reaches B.
  double FeatureWidth(const IncidenceNode&) const override {
    // With g = 0 the denominator is constant and there is no core, so the full 90 is used.
    if (!(g_ > 0.0)) return 90.0;
    // B^(1/g) is the cosine distance where the power reaches B; for example, B = 0.01 and g = 2
    // give 0.1. The result is capped at 90.
    return std::min(90.0, std::pow(b_, 1.0 / g_) / Deg);
  }
  bool DependsOnAzimuth() const override { return true; }
  // The intensity depends on the node's incident direction, so each node gets its own table.
  bool SameForEveryNode() const override { return false; }

 private:
  double a_;
  double b_;
  double g_;
  double halfG_;
};

// True for a number that is finite and above zero.
bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

ModelOrError MakeGaussianModel(double fwhm) {
  // Zero, negative, infinite and NaN widths are all refused.
  if (!IsPositiveFinite(fwhm)) return {nullptr, NotPositive("--fwhm", fwhm)};
  return {std::make_unique<GaussianModel>(fwhm), {}};
}

ModelOrError MakeEllipticalModel(double fwhmA, double fwhmB) {
  if (!IsPositiveFinite(fwhmA)) return {nullptr, NotPositive("--fwhm-a", fwhmA)};
  if (!IsPositiveFinite(fwhmB)) return {nullptr, NotPositive("--fwhm-b", fwhmB)};
  // Equal widths return a GaussianModel, which reports no dependence on azimuth.
  if (fwhmA == fwhmB) return MakeGaussianModel(fwhmA);
  return {std::make_unique<EllipticalModel>(fwhmA, fwhmB), {}};
}

ModelOrError MakeTopHatModel(double halfAngle) {
  // Accepts (0, BackwardPolarAngle]; NaN fails the first test.
  if (!IsPositiveFinite(halfAngle) || halfAngle > BackwardPolarAngle)
    return {nullptr,
            fmt::format("--half-angle must be a number of degrees above 0 and at most 180, not {}",
                        halfAngle)};
  return {std::make_unique<TopHatModel>(halfAngle), {}};
}

ModelOrError MakeAbgModel(double a, double b, double g) {
  if (!IsPositiveFinite(a)) return {nullptr, fmt::format("--A must be a positive finite number, not {}", a)};
  if (!IsPositiveFinite(b)) return {nullptr, fmt::format("--B must be a positive finite number, not {}", b)};
  // g may be 0 here, unlike A and B.
  if (!(std::isfinite(g) && g >= 0.0))
    return {nullptr, fmt::format("--g must be a finite number, 0 or more, not {}", g)};
  return {std::make_unique<AbgModel>(a, b, g), {}};
}

}  // namespace korvalin::tables
