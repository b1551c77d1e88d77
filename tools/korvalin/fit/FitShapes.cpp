#include "korvalin/fit/FitShapes.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace korvalin::fit {
namespace {

// 4 ln 2: exp(-FourLn2 (x/F)^2) falls to one half at x = F/2.
const double FourLn2 = 4.0 * std::log(2.0);

// ln(e^x + e^y) without overflow or underflow; y may be -infinity.
double LogSumExp(double x, double y) {
  if (y == -std::numeric_limits<double>::infinity()) return x;
  const double top = std::max(x, y);
  return top + std::log1p(std::exp(std::min(x, y) - top));
}

// The share e^x / (e^x + e^y) of the first term, without overflow.
double ShareOfFirst(double x, double y) {
  if (y == -std::numeric_limits<double>::infinity()) return 1.0;
  return 1.0 / (1.0 + std::exp(y - x));
}

// The cosine of the scattered direction's angle from +z where it is positive, else 0.
double ForwardCosine(const FitPoint& point) { return point.s.n > 0.0 ? point.s.n : 0.0; }

// ln of the floor term f cos(theta_s) (-infinity where the cosine is not positive).
double LogFloor(double f, const FitPoint& point) {
  const double c = ForwardCosine(point);
  return c > 0.0 ? std::log(f) + std::log(c) : -std::numeric_limits<double>::infinity();
}

// The gaussians: ln P + ln(exp(-4 ln 2 G^2 Q) + f cos theta_s), Q the sum of
// cos^2 alpha / FA^2 and sin^2 alpha / FB^2 (FA = FB = F for the round one).
double GaussianLogIntensity(const ParameterLayout& layout, const std::vector<double>& p,
                            const FitPoint& point, double* gradient) {
  const bool round = layout.shape == Shape::Gaussian;
  const double fa = p[0];
  const double fb = round ? p[0] : p[1];
  const double g2 = point.polar * point.polar;
  const double alongA = FourLn2 * g2 * point.cosAzimuth * point.cosAzimuth / (fa * fa);
  const double alongB = FourLn2 * g2 * point.sinAzimuth * point.sinAzimuth / (fb * fb);
  const double logCore = -(alongA + alongB);
  const double logFloor = layout.floor ? LogFloor(p[layout.FloorIndex()], point)
                                       : -std::numeric_limits<double>::infinity();
  const int peak = layout.PeakIndex(point.incidence);
  if (gradient) {
    for (int j = 0; j < layout.Count(); ++j) gradient[j] = 0.0;
    const double core = ShareOfFirst(logCore, logFloor);
    // d(-K x^2 / F^2)/d ln F = 2 K x^2 / F^2.
    if (round) {
      gradient[0] = core * 2.0 * (alongA + alongB);
    } else {
      gradient[0] = core * 2.0 * alongA;
      gradient[1] = core * 2.0 * alongB;
    }
    gradient[peak] = 1.0;
    if (layout.floor) gradient[layout.FloorIndex()] = 1.0 - core;
  }
  return std::log(p[peak]) + LogSumExp(logCore, logFloor);
}

// abg: ln cos theta_s + ln(A / (B + D) + f), D = |beta - beta0|^g.
double AbgLogIntensity(const ParameterLayout& layout, const std::vector<double>& p,
                       const FitPoint& point, double* gradient) {
  const double c = ForwardCosine(point);
  if (!(c > 0.0)) return -std::numeric_limits<double>::infinity();
  const double a = p[0];
  const double b = p[1];
  const double g = p[2];
  const double f = layout.floor ? p[layout.FloorIndex()] : 0.0;
  // D = (|beta - beta0|^2)^(g/2), as the model computes it; ln D = (g/2) ln |beta - beta0|^2.
  const double d = std::pow(point.beta2, 0.5 * g);
  const double core = a / (b + d);
  const double bsdf = core + f;
  if (gradient) {
    for (int j = 0; j < layout.Count(); ++j) gradient[j] = 0.0;
    const double coreShare = core / bsdf;
    const double logD = point.beta2 > 0.0 ? 0.5 * g * std::log(point.beta2) : 0.0;
    gradient[0] = coreShare;                        // d ln core / d ln A = 1
    gradient[1] = -coreShare * b / (b + d);         // d ln core / d ln B = -B / (B + D)
    gradient[2] = -coreShare * d * logD / (b + d);  // d ln core / d ln g = -D ln D / (B + D)
    if (layout.floor) gradient[layout.FloorIndex()] = f / bsdf;
  }
  return std::log(c) + std::log(bsdf);
}

}  // namespace

int ParameterLayout::ShapeCount() const {
  switch (shape) {
    case Shape::Gaussian:
      return 1;
    case Shape::Elliptical:
      return 2;
    case Shape::Abg:
      return 3;
  }
  return 0;
}

int ParameterLayout::PeakCount() const { return shape == Shape::Abg ? 0 : incidences; }

std::string ParameterName(const ParameterLayout& layout, int index) {
  static const char* const gaussian[] = {"F"};
  static const char* const elliptical[] = {"FA", "FB"};
  static const char* const abg[] = {"A", "B", "g"};
  if (index < layout.ShapeCount()) {
    const char* const* names = layout.shape == Shape::Gaussian     ? gaussian
                               : layout.shape == Shape::Elliptical ? elliptical
                                                                   : abg;
    return names[index];
  }
  if (index < layout.FloorIndex()) return fmt::format("peak {}", index - layout.ShapeCount() + 1);
  return "floor";
}

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Gaussian:
      return "gaussian";
    case Shape::Elliptical:
      return "elliptical";
    case Shape::Abg:
      return "abg";
  }
  return "";
}

double LogIntensity(const ParameterLayout& layout, const std::vector<double>& p,
                    const FitPoint& point, double* gradient) {
  return layout.shape == Shape::Abg ? AbgLogIntensity(layout, p, point, gradient)
                                    : GaussianLogIntensity(layout, p, point, gradient);
}

bool ZeroForEveryParameter(Shape shape, const FitPoint& point) {
  return shape == Shape::Abg && !(point.s.n > 0.0);
}

}  // namespace korvalin::fit
