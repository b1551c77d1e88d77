#include "support/TranscribedCall.h"

#include <algorithm>
#include <cmath>

namespace korvalin::testing {

TranscribedCall::TranscribedCall(const std::vector<ScatterTable>& tables, int maxRuns)
    : tables_(tables), maxRuns_(maxRuns) {}

int TranscribedCall::Rand() {
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFF);
}

// The call written out step by step, each constant computed where it is used.
// Where the library makes a choice of its own, the line says so: a seed that
// is not a number or too large seeds 0, a transmission that is not a number
// becomes 1, a normal or incidence that is not finite is refused, n is held
// to [-1, 1] for its angle, and the folded azimuth is atan2(|m|, |l|), also
// where l or m is -0 (atan2(sy m, sx l) would give -180 degrees there).
int TranscribedCall::Call(double* v) {
  const double deg = 4.0 * std::atan(1.0) / 180.0;
  const double invdeg = 180.0 / (4.0 * std::atan(1.0));
  const double seed = v[16];
  state_ = std::fabs(seed) < 9223372036854775808.0
               ? static_cast<std::uint32_t>(static_cast<std::int64_t>(seed))
               : 0u;
  double T = v[51];
  if (!(T > 0.0 && T <= 1.0)) T = 1.0;  // not a number too
  const double l = v[4], m = v[5], n = v[6];
  const double nl = v[7], nm = v[8], nn = v[9];
  v[12] = T;
  v[10] = 1.0;
  const double g = std::sqrt(n * n + l * l);
  const double rg = 1.0 / g;
  const double ml = m * l;
  if (!std::isfinite(nl) || !std::isfinite(nm) || !std::isfinite(nn)) return -1;
  if (std::fabs(nn) < 0.9999999) return -1;
  if (!std::isfinite(l) || !std::isfinite(m) || !std::isfinite(n)) return -1;

  // Table selection.
  double theta = std::acos(std::min(std::max(n, -1.0), 1.0)) * invdeg;
  double phi = 0.0, sx = 1.0, sy = 1.0;
  if (theta < 0.001) {
    theta = 0.0;
  } else {
    sx = l < 0 ? -1.0 : 1.0;
    sy = m < 0 ? -1.0 : 1.0;
    phi =
        std::atan2(std::fabs(m), std::fabs(l)) * invdeg;  // atan2(sy m, sx l) but for signed zeros
  }
  const int a = static_cast<int>(std::floor(theta / 5)) + 1;
  const int b = static_cast<int>(std::floor(phi / 15)) + 1;
  const double theta0 = 5 * (a - 1), phi0 = 15 * (b - 1);
  double r = 0.0, t = 0.0;
  while (r == 0.0) r = Rand() / 32767.0;
  while (t == 0.0) t = Rand() / 32767.0;
  const double ft = (theta - theta0) * 0.2, fp = (phi - phi0) / 15;
  double sum = 100 * a + b;
  if (r < ft) sum += 100;
  if (t < fp) sum += 1;
  const int N = static_cast<int>(std::round(sum));
  if (N > 507) return -1;
  const int k = N - 93 * (N / 100) - 8;
  const double* P = tables_[k].PolarQuantiles;
  const float(*Z)[361] = tables_[k].AzimuthQuantiles;
  const double s = std::sin(deg * P[1] * 0.5);
  const double s85 = std::sin(85 * deg);

  // Direction sampling, with a bound on the runs.
  for (int run = 1; run <= maxRuns_; ++run) {
    int i = 0;
    double lp = 0, mp = 0, np = 0;
    bool restart = false;
    for (;;) {
      const double u1 = Rand() / 32767.0;
      if (u1 == 0) {
        restart = true;
        break;
      }
      const double D = 360 * u1;
      const double u2 = Rand() / 32767.0;
      if (u2 == 0) {
        restart = true;
        break;
      }
      const double E = 100 * u2;
      double G;
      if (std::floor(E) >= 1) {
        const double j0 = std::floor(E), j1 = std::ceil(E);
        G = j0 == j1 ? P[static_cast<int>(E)]
                     : (E - j0) * P[static_cast<int>(j1)] + (j1 - E) * P[static_cast<int>(j0)];
      } else {
        G = 2 * std::asin(std::sqrt(E * s * s)) / deg;
      }
      if (std::isnan(G) || std::floor(G) < 0 || std::floor(G) > 85) {
        restart = true;
        break;
      }
      const int h = static_cast<int>(std::floor(G));
      const double c0 = std::floor(D), c1 = std::ceil(D);
      const double alpha =
          c0 == c1 ? Z[h][static_cast<int>(D)]
                   : Z[h][static_cast<int>(c0)] * (c1 - D) + Z[h][static_cast<int>(c1)] * (D - c0);
      const double M = std::sin(G * deg);
      const double X = -(std::cos(alpha * deg) * (M * sx));
      const double Y = std::sin(alpha * deg) * (M * sy);
      double Q = Y * Y + X * X;
      if (!(Q <= s85)) {
        restart = true;
        break;
      }  // the library's choice: no stale direction
      const double R = std::sqrt(1 - Q);
      mp = Y * g + R * m;
      lp = (X * n - Y * ml) * rg + R * l;
      np = R * n - (Y * n * m + X * l) * rg;
      Q = lp * lp + mp * mp;
      i = i + 1;
      if (i <= 1000 && Q > 1) continue;
      break;
    }
    if (restart) continue;
    if (mp * nm + lp * nl + np * nn < 0) continue;
    v[4] = lp;
    v[5] = mp;
    v[6] = np;
    lastRun_ = run;
    lastDraw_ = i;
    return 0;
  }
  return -1;
}

}  // namespace korvalin::testing
