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
using RowBlock = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// How close sin(theta) comes to +-1 for a parameter to lie at an end of its range.
constexpr double AtBoundTolerance = 1e-6;
// Starting values are moved at least this far (in sin theta) inside their range,
// where the transform still has a slope.
constexpr double StartInside = 0.99;
// Rounds of the loss scale end when no ln p moves by more than this in a round.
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
// A point's leverage is held below this in the covariance's sums, where it
// enlarges the point's residual by 1 / (1 - leverage).
constexpr double LargestLeverage = 0.9;
// Points per block of the normal equations' sums.
constexpr std::size_t BlockPoints = 1024;
// Levenberg-Marquardt: the first damping, a share of H's diagonal added to it;
// a solve ends when no ln p moves by more than StepTolerance, or a step
// changes the loss by less than ReductionTolerance of it (the loss's own rounding).
constexpr double InitialDamping = 1e-3;
constexpr double StepTolerance = 1e-8;
constexpr double ReductionTolerance = 1e-12;
// A step moves no ln p by more than this (a factor 100): a longer one, which the
// quadratic model cannot be trusted for, is damped further before it is tried.
constexpr double LongestLogStep = 4.6;
// The start is first brought near the optimum by a fit to at most this many of
// the points, evenly strided (Eigen's Levenberg-Marquardt on their reweighted
// residuals, whose Jacobian this many rows keep small); the fit to all points
// then takes a few steps from there.
constexpr std::size_t SketchPoints = 20000;
constexpr double SketchTolerance = 1e-4;
// Diagonal entries of H below this share of the largest are raised to it in the
// damping, so that a parameter at a bound (a zero column) still gets a finite step.
constexpr double SmallestDampingShare = 1e-12;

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
  if (!(high > low)) return 0.0;  // a range of one point: the parameter is held
  const double s = (2.0 * std::log(value) - low - high) / (high - low);
  return std::asin(std::clamp(s, -StartInside, StartInside));
}

std::vector<double> ValuesOf(const FitProblem& problem, const VectorXd& theta) {
  std::vector<double> p(theta.size());
  for (int j = 0; j < theta.size(); ++j) p[j] = std::exp(LogOf(problem.bounds[j], theta[j]));
  return p;
}

// The largest change of any ln p between two internal coordinates.
double LargestLogMove(const FitProblem& problem, const VectorXd& from, const VectorXd& to) {
  double moved = 0.0;
  for (int j = 0; j < from.size(); ++j)
    moved = std::max(moved, std::fabs(LogOf(problem.bounds[j], to[j]) -
                                      LogOf(problem.bounds[j], from[j])));
  return moved;
}

// ln I - ln value of a point, with d(ln I)/d(ln p) into `gradient` when given.
double ResidualOf(const FitProblem& problem, const std::vector<double>& p, const FitPoint& point,
                  double* gradient) {
  const double model = LogIntensity(problem.layout, p, point, gradient);
  if (std::isfinite(model)) return model - std::log(point.value);
  if (gradient) std::fill(gradient, gradient + problem.layout.Count(), 0.0);
  return NonFiniteResidual;
}

// The loss, its gradient in theta and the reweighted Gauss-Newton matrix at one theta.
struct NormalEquations {
  double loss = 0.0;
  VectorXd gradient;
  MatrixXd matrix;
};

// The sums over the points, block by block, into buffers kept for the whole fit:
// the residuals (one per point) and one block of Jacobian rows.
class NormalSums {
 public:
  explicit NormalSums(const FitProblem& problem)
      : problem_(problem),
        k_(problem.layout.Count()),
        residuals_(problem.points.size()),
        rows_(static_cast<Eigen::Index>(BlockPoints), k_),
        weighted_(static_cast<Eigen::Index>(BlockPoints), k_),
        gradient_(k_) {}

  // The residuals at theta into the buffer.
  const std::vector<double>& ResidualsAt(const VectorXd& theta) {
    const std::vector<double> p = ValuesOf(problem_, theta);
    for (std::size_t i = 0; i < residuals_.size(); ++i)
      residuals_[i] = ResidualOf(problem_, p, problem_.points[i], nullptr);
    return residuals_;
  }

  // The loss, its gradient and H at theta, for the loss at scale c.
  NormalEquations At(const VectorXd& theta, double c) {
    const std::vector<double> p = ValuesOf(problem_, theta);
    VectorXd slope(k_);
    for (int j = 0; j < k_; ++j) slope[j] = LogSlope(problem_.bounds[j], theta[j]);
    NormalEquations sums{0.0, VectorXd::Zero(k_), MatrixXd::Zero(k_, k_)};
    const std::size_t n = problem_.points.size();
    for (std::size_t start = 0; start < n; start += BlockPoints) {
      const std::size_t count = std::min(BlockPoints, n - start);
      for (std::size_t b = 0; b < count; ++b) {
        const std::size_t i = start + b;
        const double r = ResidualOf(problem_, p, problem_.points[i], gradient_.data());
        residuals_[i] = r;
        sums.loss += LossValue(problem_.loss, r, c);
        const double w = std::max(0.0, InfluenceSlope(problem_.loss, r, c));
        const auto row = static_cast<Eigen::Index>(b);
        for (int j = 0; j < k_; ++j) {
          const double dr = gradient_[j] * slope[j];  // d r / d theta_j
          rows_(row, j) = dr;
          weighted_(row, j) = w * dr;
        }
        sums.gradient.noalias() += Influence(problem_.loss, r, c) * rows_.row(row).transpose();
      }
      const auto used = static_cast<Eigen::Index>(count);
      sums.matrix.noalias() += weighted_.topRows(used).transpose() * rows_.topRows(used);
    }
    return sums;
  }

  // J^T J and the loss's Gauss-Newton matrix sum max(0, psi'(r_i)) J_i J_i^T in ln p
  // over the parameters `free`, with sum psi^2 and sum psi' of the residuals.
  struct Covariance {
    MatrixXd normal;
    MatrixXd curvature;
    double sumPsi2 = 0.0;
    double sumSlope = 0.0;
  };
  Covariance CovarianceSums(const std::vector<double>& p, const std::vector<int>& free, double c) {
    const auto f = static_cast<Eigen::Index>(free.size());
    Covariance sums{MatrixXd::Zero(f, f), MatrixXd::Zero(f, f)};
    const std::size_t n = problem_.points.size();
    for (std::size_t start = 0; start < n; start += BlockPoints) {
      const std::size_t count = std::min(BlockPoints, n - start);
      for (std::size_t b = 0; b < count; ++b) {
        const double r = ResidualOf(problem_, p, problem_.points[start + b], gradient_.data());
        const double slope = InfluenceSlope(problem_.loss, r, c);
        for (Eigen::Index j = 0; j < f; ++j) {
          rows_(static_cast<Eigen::Index>(b), j) = gradient_[free[j]];
          weighted_(static_cast<Eigen::Index>(b), j) = std::max(0.0, slope) * gradient_[free[j]];
        }
        sums.sumPsi2 += std::pow(Influence(problem_.loss, r, c), 2);
        sums.sumSlope += slope;
      }
      const auto used = static_cast<Eigen::Index>(count);
      const auto block = rows_.topLeftCorner(used, f);
      sums.normal.noalias() += block.transpose() * block;
      sums.curvature.noalias() += weighted_.topLeftCorner(used, f).transpose() * block;
    }
    return sums;
  }

  // sum psi(r_i)^2 J_i J_i^T / (1 - h_i)^2 in ln p over the parameters `free`, h_i =
  // max(0, psi'(r_i)) J_i^T C^-1 J_i the leverage of point i (C the loss's
  // Gauss-Newton matrix): the scatter of the gradient, each point's residual
  // enlarged by as much as the fit drew it toward itself.
  MatrixXd SpreadSums(const std::vector<double>& p, const std::vector<int>& free, double c,
                      const MatrixXd& inverse) {
    const auto f = static_cast<Eigen::Index>(free.size());
    MatrixXd spread = MatrixXd::Zero(f, f);
    VectorXd row(f);
    const std::size_t n = problem_.points.size();
    for (std::size_t start = 0; start < n; start += BlockPoints) {
      const std::size_t count = std::min(BlockPoints, n - start);
      for (std::size_t b = 0; b < count; ++b) {
        const double r = ResidualOf(problem_, p, problem_.points[start + b], gradient_.data());
        for (Eigen::Index j = 0; j < f; ++j) row[j] = gradient_[free[j]];
        const double slope = std::max(0.0, InfluenceSlope(problem_.loss, r, c));
        const double leverage = std::min(slope * row.dot(inverse * row), LargestLeverage);
        const double psi = Influence(problem_.loss, r, c) / (1.0 - leverage);
        const auto at = static_cast<Eigen::Index>(b);
        rows_.row(at).head(f) = row.transpose();
        weighted_.row(at).head(f) = psi * psi * row.transpose();
      }
      const auto used = static_cast<Eigen::Index>(count);
      spread.noalias() += weighted_.topLeftCorner(used, f).transpose() * rows_.topLeftCorner(used, f);
    }
    return spread;
  }

 private:
  const FitProblem& problem_;
  int k_;
  std::vector<double> residuals_;
  RowBlock rows_;
  RowBlock weighted_;
  std::vector<double> gradient_;
};

// How one Levenberg-Marquardt solve ended, and the damping it ended with
// (where the next round's solve, from nearly the same place, starts).
struct Solve {
  bool converged = false;
  int evaluations = 0;
  double damping = 0.0;
};

// Minimises sum rho(r) at scale c from theta (updated in place): damped
// Gauss-Newton steps on the normal equations, the damping lowered after a step
// that gains as the quadratic model predicts and raised after one that fails
// (the gain-ratio rule of Nielsen).
Solve MinimiseLoss(const FitProblem& problem, NormalSums& sums, VectorXd& theta, double c,
                   double damping) {
  Solve solve;
  NormalEquations here = sums.At(theta, c);
  solve.evaluations = 1;
  const double largest = here.matrix.diagonal().maxCoeff();
  if (!(damping > 0.0)) damping = InitialDamping;
  double growth = 2.0;
  while (true) {
    const double floor = SmallestDampingShare * std::max(largest, here.matrix.diagonal().maxCoeff());
    const VectorXd scale = here.matrix.diagonal().cwiseMax(floor > 0.0 ? floor : 1.0);
    const auto stepFor = [&](double d) -> VectorXd {
      MatrixXd damped = here.matrix;
      damped.diagonal() += d * scale;
      return damped.ldlt().solve(-here.gradient);
    };
    VectorXd step = stepFor(damping);
    while (step.allFinite() && LargestLogMove(problem, theta, theta + step) > LongestLogStep) {
      damping *= growth;
      growth *= 2.0;
      step = stepFor(damping);
    }
    const VectorXd trial = theta + step;
    if (!step.allFinite()) return solve;
    solve.damping = damping;
    if (LargestLogMove(problem, theta, trial) <= StepTolerance) {
      solve.converged = true;
      return solve;
    }
    if (solve.evaluations >= problem.maxEvaluations) return solve;
    NormalEquations there = sums.At(trial, c);
    ++solve.evaluations;
    const double predicted = 0.5 * step.dot(damping * scale.cwiseProduct(step) - here.gradient);
    const double gained = here.loss - there.loss;
    const bool small = std::fabs(gained) <= ReductionTolerance * here.loss;
    if (small && !(gained > 0.0)) {
      solve.converged = true;
      return solve;
    }
    if (gained > 0.0 && predicted > 0.0) {
      const double ratio = gained / predicted;
      theta = trial;
      here = std::move(there);
      damping *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
      growth = 2.0;
      solve.damping = damping;
      if (small) {
        solve.converged = true;
        return solve;
      }
    } else {
      damping *= growth;
      growth *= 2.0;
    }
  }
}

// The loss scale c for residuals r.
double LossScaleOf(Loss loss, const std::vector<double>& r) {
  if (loss == Loss::None) return 1.0;
  return std::max(SmallestLossScale, LossScaleInSpreads * RobustSpread(r));
}

// The weighted residuals sqrt(w) r of a sketch's points and their Jacobian in theta.
struct WeightedResiduals : Eigen::DenseFunctor<double> {
  WeightedResiduals(const FitProblem& problem, const std::vector<double>& rootWeights)
      : DenseFunctor(problem.layout.Count(), static_cast<int>(problem.points.size())),
        problem_(problem),
        rootWeights_(rootWeights) {}

  int operator()(const VectorXd& theta, VectorXd& fvec) const {
    const std::vector<double> p = ValuesOf(problem_, theta);
    for (std::size_t i = 0; i < problem_.points.size(); ++i)
      fvec[static_cast<Eigen::Index>(i)] =
          rootWeights_[i] * ResidualOf(problem_, p, problem_.points[i], nullptr);
    return 0;
  }

  int df(const VectorXd& theta, MatrixXd& fjac) const {
    const std::vector<double> p = ValuesOf(problem_, theta);
    const int k = problem_.layout.Count();
    std::vector<double> gradient(k);
    for (std::size_t i = 0; i < problem_.points.size(); ++i) {
      ResidualOf(problem_, p, problem_.points[i], gradient.data());
      for (int j = 0; j < k; ++j)
        fjac(static_cast<Eigen::Index>(i), j) =
            rootWeights_[i] * gradient[j] * LogSlope(problem_.bounds[j], theta[j]);
    }
    return 0;
  }

 private:
  const FitProblem& problem_;
  const std::vector<double>& rootWeights_;
};

// Theta moved from the start toward the optimum of an evenly strided sketch of
// the points, by reweighted Levenberg-Marquardt rounds; the start itself where
// the sketch's fit fails (the fit to all points then starts from there).
VectorXd SketchedStart(const FitProblem& problem, const VectorXd& start) {
  const std::size_t stride = (problem.points.size() + SketchPoints - 1) / SketchPoints;
  FitProblem sketch{problem.layout, {}, problem.bounds, problem.start, problem.loss,
                    problem.maxEvaluations};
  for (std::size_t i = 0; i < problem.points.size(); i += stride)
    sketch.points.push_back(problem.points[i]);
  if (sketch.points.size() <= static_cast<std::size_t>(problem.layout.Count())) return start;
  VectorXd theta = start;
  std::vector<double> rootWeights(sketch.points.size(), 1.0);
  std::vector<double> r(sketch.points.size());
  WeightedResiduals functor(sketch, rootWeights);
  Eigen::LevenbergMarquardt<WeightedResiduals> solver(functor);
  solver.setMaxfev(problem.maxEvaluations);
  for (int round = 0; round < MaxRounds; ++round) {
    const std::vector<double> p = ValuesOf(sketch, theta);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = ResidualOf(sketch, p, sketch.points[i], nullptr);
    const double c = LossScaleOf(sketch.loss, r);
    for (std::size_t i = 0; i < r.size(); ++i) rootWeights[i] = std::sqrt(LossWeight(sketch.loss, r[i], c));
    const VectorXd before = theta;
    solver.minimize(theta);
    if (!theta.allFinite()) return start;
    if (sketch.loss == Loss::None || LargestLogMove(sketch, before, theta) <= SketchTolerance) break;
  }
  return theta;
}

// The covariance of ln p over the parameters not at a bound, into the result's errors.
void FillErrors(const FitProblem& problem, NormalSums& sums, FitResult& result) {
  const int k = problem.layout.Count();
  std::vector<int> free;
  for (int j = 0; j < k; ++j)
    if (!result.atBound[j]) free.push_back(j);
  const auto n = static_cast<double>(problem.points.size());
  const NormalSums::Covariance c = sums.CovarianceSums(result.values, free, result.lossScale);
  const double freedom = n - static_cast<double>(free.size());
  const double meanSlope = c.sumSlope / n;
  result.residualVariance = c.sumPsi2 / freedom / (meanSlope * meanSlope);
  // J^T J inverted through its correlation form D (J^T J) D, D = diag(J^T J)^(-1/2),
  // after naming each parameter the data hardly depend on.
  const MatrixXd& normal = c.normal;
  VectorXd scale(normal.rows());
  for (Eigen::Index j = 0; j < normal.rows(); ++j) {
    const double rms = std::sqrt(normal(j, j) / n);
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
  // The sandwich C^-1 (sum psi^2 J_i J_i^T / (1 - h_i)^2) C^-1, C = sum psi' J_i J_i^T:
  // where the noise is the same at every point it is about the residual variance
  // times (J^T J)^-1; where it is not (a detector's additive noise in the tails),
  // the points that move a parameter most weigh with their own scatter, and
  // the loss's curvature with the weight it gives them.
  Eigen::FullPivLU<MatrixXd> curvature(scale.asDiagonal() * c.curvature * scale.asDiagonal());
  curvature.setThreshold(SingularThreshold);
  if (!curvature.isInvertible()) {
    result.failure = "the data do not tell the parameters apart (the loss's curvature is singular)";
    return;
  }
  const MatrixXd inverse = scale.asDiagonal() * curvature.inverse() * scale.asDiagonal();
  const MatrixXd spread = sums.SpreadSums(result.values, free, result.lossScale, inverse);
  const MatrixXd covariance = inverse * spread * inverse;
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

  theta = SketchedStart(problem, theta);
  FitResult result;
  NormalSums sums(problem);
  double damping = 0.0;
  for (result.rounds = 1; result.rounds <= MaxRounds; ++result.rounds) {
    result.lossScale = LossScaleOf(problem.loss, sums.ResidualsAt(theta));
    const VectorXd before = theta;
    const Solve solve = MinimiseLoss(problem, sums, theta, result.lossScale, damping);
    damping = solve.damping;
    result.evaluations += solve.evaluations;
    if (!solve.converged) {
      result.failure = fmt::format("the solver stopped after {} evaluations without converging",
                                   solve.evaluations);
      break;
    }
    if (problem.loss == Loss::None || LargestLogMove(problem, before, theta) <= RoundTolerance) {
      result.converged = true;
      break;
    }
  }
  if (!result.converged && result.failure.empty())
    result.failure = fmt::format("the loss scale did not settle in {} rounds", MaxRounds);
  result.rounds = std::min(result.rounds, MaxRounds);

  result.values = ValuesOf(problem, theta);
  result.residuals = sums.ResidualsAt(theta);
  result.weights.resize(result.residuals.size());
  for (std::size_t i = 0; i < result.weights.size(); ++i)
    result.weights[i] = LossWeight(problem.loss, result.residuals[i], result.lossScale);
  result.atBound.resize(k);
  for (int j = 0; j < k; ++j)
    result.atBound[j] = problem.bounds[j].lower == problem.bounds[j].upper ||
                        std::fabs(std::sin(theta[j])) >= 1.0 - AtBoundTolerance;
  result.errors.assign(k, 0.0);
  result.logErrors.assign(k, 0.0);
  result.covariance.assign(static_cast<std::size_t>(k) * k, 0.0);
  if (result.converged) FillErrors(problem, sums, result);
  return result;
}

}  // namespace korvalin::fit
