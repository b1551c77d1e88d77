#include "korvalin/fit/LeastSquaresFit.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <fmt/format.h>

namespace korvalin::fit {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// How close sin(theta) comes to +-1 for a parameter to lie at an end of its range.
constexpr double AtBoundTolerance = 1e-6;
// Starting values are moved at least this far (in sin theta) inside their range,
// where the transform still has a slope.
constexpr double StartInside = 0.99;
// Reweighting rounds end when no ln p moves by more than this in a round.
constexpr double RoundTolerance = 1e-6;
constexpr int MaxRounds = 50;
// The smallest loss scale, in ln units, for data that a model fits exactly.
constexpr double SmallestLossScale = 1e-9;
// A residual this large stands for one whose model value is not finite.
constexpr double NonFiniteResidual = 1e3;
// Pivots of the correlation form of J^T J below this share of its largest make it singular.
constexpr double SingularThreshold = 1e-12;
// A parameter whose d ln I / d ln p has a smaller RMS over the points is not determined.
constexpr double SmallestSensitivity = 1e-6;

// ln p of parameter j from its internal coordinate theta.
double LogOf(const Bounds& bounds, double theta) {
  const double low = std::log(bounds.lower);
  const double high = std::log(bounds.upper);
  return 0.5 * (low + high) + 0.5 * (high - low) * std::sin(theta);
}

// d ln p / d theta.
double LogSlope(const Bounds& bounds, double theta) {
  return 0.5 * (std::log(bounds.upper) - std::log(bounds.lower)) * std::cos(theta);
}

// The internal coordinate of a value, moved inside the range where the transform has a slope.
double ThetaOf(const Bounds& bounds, double value) {
  const double low = std::log(bounds.lower);
  const double high = std::log(bounds.upper);
  const double s = (2.0 * std::log(value) - low - high) / (high - low);
  return std::asin(std::clamp(s, -StartInside, StartInside));
}

std::vector<double> ValuesOf(const FitProblem& problem, const VectorXd& theta) {
  std::vector<double> p(theta.size());
  for (int j = 0; j < theta.size(); ++j) p[j] = std::exp(LogOf(problem.bounds[j], theta[j]));
  return p;
}

// ln I - ln value at each point, for parameters p.
std::vector<double> Residuals(const FitProblem& problem, const std::vector<double>& p) {
  std::vector<double> r(problem.points.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double model = LogIntensity(problem.layout, p, problem.points[i]);
    r[i] = std::isfinite(model) ? model - std::log(problem.points[i].value) : NonFiniteResidual;
  }
  return r;
}

// The weighted residuals sqrt(w) r and their Jacobian in theta, for Eigen's solver.
struct WeightedResiduals : Eigen::DenseFunctor<double> {
  WeightedResiduals(const FitProblem& problem, const std::vector<double>& rootWeights)
      : DenseFunctor(problem.layout.Count(), static_cast<int>(problem.points.size())),
        problem_(problem),
        rootWeights_(rootWeights) {}

  int operator()(const VectorXd& theta, VectorXd& fvec) const {
    const std::vector<double> r = Residuals(problem_, ValuesOf(problem_, theta));
    for (std::size_t i = 0; i < r.size(); ++i) fvec[i] = rootWeights_[i] * r[i];
    return 0;
  }

  int df(const VectorXd& theta, MatrixXd& fjac) const {
    const std::vector<double> p = ValuesOf(problem_, theta);
    const int k = problem_.layout.Count();
    std::vector<double> slope(k);
    for (int j = 0; j < k; ++j) slope[j] = LogSlope(problem_.bounds[j], theta[j]);
    std::vector<double> gradient(k);
    for (std::size_t i = 0; i < problem_.points.size(); ++i) {
      LogIntensity(problem_.layout, p, problem_.points[i], gradient.data());
      for (int j = 0; j < k; ++j)
        fjac(static_cast<Eigen::Index>(i), j) = rootWeights_[i] * gradient[j] * slope[j];
    }
    return 0;
  }

 private:
  const FitProblem& problem_;
  const std::vector<double>& rootWeights_;
};

// True for the solver's ways of stopping at a minimum (including those where
// a tolerance reached the machine's precision).
bool Stopped(Eigen::LevenbergMarquardtSpace::Status status) {
  using namespace Eigen::LevenbergMarquardtSpace;
  return status == RelativeReductionTooSmall || status == RelativeErrorTooSmall ||
         status == RelativeErrorAndReductionTooSmall || status == CosinusTooSmall ||
         status == FtolTooSmall || status == XtolTooSmall || status == GtolTooSmall;
}

// The loss scale c for residuals r.
double LossScaleOf(Loss loss, const std::vector<double>& r) {
  if (loss == Loss::None) return 1.0;
  return std::max(SmallestLossScale, LossScaleInSpreads * RobustSpread(r));
}

// sqrt(psi(r) / r) for each residual.
std::vector<double> RootWeights(Loss loss, const std::vector<double>& r, double c) {
  std::vector<double> w(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) w[i] = std::sqrt(LossWeight(loss, r[i], c));
  return w;
}

// The covariance of ln p over the parameters not at a bound, into the result's errors.
void FillErrors(const FitProblem& problem, FitResult& result) {
  const int k = problem.layout.Count();
  std::vector<int> free;
  for (int j = 0; j < k; ++j)
    if (!result.atBound[j]) free.push_back(j);
  const auto n = static_cast<Eigen::Index>(problem.points.size());
  MatrixXd jacobian(n, static_cast<Eigen::Index>(free.size()));
  std::vector<double> gradient(k);
  double sumPsi2 = 0.0;
  double sumSlope = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) {
    LogIntensity(problem.layout, result.values, problem.points[i], gradient.data());
    for (std::size_t j = 0; j < free.size(); ++j)
      jacobian(i, static_cast<Eigen::Index>(j)) = gradient[free[j]];
    const double r = result.residuals[i];
    sumPsi2 += std::pow(Influence(problem.loss, r, result.lossScale), 2);
    sumSlope += InfluenceSlope(problem.loss, r, result.lossScale);
  }
  const double freedom = static_cast<double>(n) - static_cast<double>(free.size());
  const double meanSlope = sumSlope / static_cast<double>(n);
  result.residualVariance = sumPsi2 / freedom / (meanSlope * meanSlope);
  // J^T J inverted through its correlation form D (J^T J) D, D = diag(J^T J)^(-1/2),
  // after naming each parameter the data hardly depend on.
  const MatrixXd normal = jacobian.transpose() * jacobian;
  VectorXd scale(normal.rows());
  for (Eigen::Index j = 0; j < normal.rows(); ++j) {
    const double rms = std::sqrt(normal(j, j) / static_cast<double>(n));
    if (!(rms >= SmallestSensitivity)) {
      result.failure = fmt::format(
          "the data hardly depend on parameter {} (RMS of d ln I / d ln {} is {:.3g})",
          ParameterName(problem.layout, free[j]), ParameterName(problem.layout, free[j]), rms);
      return;
    }
    scale[j] = 1.0 / std::sqrt(normal(j, j));
  }
  const MatrixXd correlation = scale.asDiagonal() * normal * scale.asDiagonal();
  Eigen::FullPivLU<MatrixXd> lu(correlation);
  lu.setThreshold(SingularThreshold);
  if (!lu.isInvertible()) {
    result.failure = "the data do not tell the parameters apart (J^T J is singular)";
    return;
  }
  const MatrixXd covariance =
      result.residualVariance * (scale.asDiagonal() * lu.inverse() * scale.asDiagonal());
  for (std::size_t j = 0; j < free.size(); ++j) {
    const auto jj = static_cast<Eigen::Index>(j);
    const double logError = std::sqrt(covariance(jj, jj));
    result.logErrors[free[j]] = logError;
    result.errors[free[j]] = result.values[free[j]] * logError;
    for (std::size_t l = 0; l < free.size(); ++l)
      result.covariance[free[j] * k + free[l]] = covariance(jj, static_cast<Eigen::Index>(l));
  }
}

}  // namespace

FitResult FitLeastSquares(const FitProblem& problem) {
  const int k = problem.layout.Count();
  VectorXd theta(k);
  for (int j = 0; j < k; ++j) theta[j] = ThetaOf(problem.bounds[j], problem.start[j]);

  FitResult result;
  // One solver for every round, its functor reading the weights renewed in place:
  // the Jacobian's storage is allocated once.
  std::vector<double> rootWeights(problem.points.size(), 1.0);
  WeightedResiduals functor(problem, rootWeights);
  Eigen::LevenbergMarquardt<WeightedResiduals> solver(functor);
  solver.setMaxfev(problem.maxEvaluations);
  for (result.rounds = 1; result.rounds <= MaxRounds; ++result.rounds) {
    const std::vector<double> r = Residuals(problem, ValuesOf(problem, theta));
    result.lossScale = LossScaleOf(problem.loss, r);
    rootWeights = RootWeights(problem.loss, r, result.lossScale);
    const VectorXd before = theta;
    const auto status = solver.minimize(theta);
    result.evaluations += static_cast<int>(solver.nfev());
    if (!Stopped(status)) {
      result.failure =
          fmt::format("the solver stopped after {} evaluations without converging (status {})",
                      solver.nfev(), static_cast<int>(status));
      break;
    }
    double moved = 0.0;
    for (int j = 0; j < k; ++j)
      moved = std::max(moved, std::fabs(LogOf(problem.bounds[j], theta[j]) -
                                        LogOf(problem.bounds[j], before[j])));
    if (problem.loss == Loss::None || moved <= RoundTolerance) {
      result.converged = true;
      break;
    }
  }
  if (!result.converged && result.failure.empty())
    result.failure = fmt::format("the reweighting did not settle in {} rounds", MaxRounds);
  result.rounds = std::min(result.rounds, MaxRounds);

  result.values = ValuesOf(problem, theta);
  result.residuals = Residuals(problem, result.values);
  result.weights.resize(result.residuals.size());
  for (std::size_t i = 0; i < result.weights.size(); ++i)
    result.weights[i] = LossWeight(problem.loss, result.residuals[i], result.lossScale);
  result.atBound.resize(k);
  for (int j = 0; j < k; ++j)
    result.atBound[j] = std::fabs(std::sin(theta[j])) >= 1.0 - AtBoundTolerance;
  result.errors.assign(k, 0.0);
  result.logErrors.assign(k, 0.0);
  result.covariance.assign(static_cast<std::size_t>(k) * k, 0.0);
  if (result.converged) FillErrors(problem, result);
  return result;
}

}  // namespace korvalin::fit
