// The library against a line-by-line transcription of the scattering call,
// written here independently: every slot must agree bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

// The call written out step by step, each constant computed where it is used.
class TranscribedCall {
 public:
  explicit TranscribedCall(const std::vector<ScatterTable>& tables) : tables_(tables) {}

  int Call(double* v) {
    const double deg = 4.0 * std::atan(1.0) / 180.0;
    const double invdeg = 180.0 / (4.0 * std::atan(1.0));
    state_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(v[16]));
    double T = v[51];
    if (T <= 0.0 || T > 1.0) T = 1.0;
    const double l = v[4], m = v[5], n = v[6];
    const double nl = v[7], nm = v[8], nn = v[9];
    v[12] = T;
    v[10] = 1.0;
    const double g = std::sqrt(n * n + l * l);
    const double rg = 1.0 / g;
    const double ml = m * l;
    if (std::fabs(nn) < 0.9999999) return -1;

    // Table selection.
    double theta = std::acos(n) * invdeg;
    double phi = 0.0, sx = 1.0, sy = 1.0;
    if (theta < 0.001) {
      theta = 0.0;
    } else {
      sx = l < 0 ? -1.0 : 1.0;
      sy = m < 0 ? -1.0 : 1.0;
      phi = std::atan2(sy * m, sx * l) * invdeg;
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

    // Direction sampling, with the bound of 1000 runs.
    for (int run = 1; run <= 1000; ++run) {
      int i = 0;
      double lp = 0, mp = 0, np = 0;
      bool restart = false;
      for (;;) {
        const double u1 = Rand() / 32767.0;
        if (u1 == 0) { restart = true; break; }
        const double D = 360 * u1;
        const double u2 = Rand() / 32767.0;
        if (u2 == 0) { restart = true; break; }
        const double E = 100 * u2;
        double G;
        if (std::floor(E) >= 1) {
          const double j0 = std::floor(E), j1 = std::ceil(E);
          G = j0 == j1 ? P[static_cast<int>(E)]
                       : (E - j0) * P[static_cast<int>(j1)] + (j1 - E) * P[static_cast<int>(j0)];
        } else {
          G = 2 * std::asin(std::sqrt(E * s * s)) / deg;
        }
        if (std::isnan(G) || std::floor(G) < 0 || std::floor(G) > 85) { restart = true; break; }
        const int h = static_cast<int>(std::floor(G));
        const double c0 = std::floor(D), c1 = std::ceil(D);
        const double alpha = c0 == c1 ? Z[h][static_cast<int>(D)]
                                      : Z[h][static_cast<int>(c0)] * (c1 - D) +
                                            Z[h][static_cast<int>(c1)] * (D - c0);
        const double M = std::sin(G * deg);
        const double X = -(std::cos(alpha * deg) * (M * sx));
        const double Y = std::sin(alpha * deg) * (M * sy);
        double Q = Y * Y + X * X;
        if (!(Q <= s85)) { restart = true; break; }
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
      return 0;
    }
    return -1;
  }

 private:
  int Rand() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

  const std::vector<ScatterTable>& tables_;
  std::uint32_t state_ = 0;
};

// Tables with rising polar quantiles and uneven azimuth rows, different per node.
std::vector<ScatterTable> VariedTableSet() {
  std::vector<ScatterTable> tables(TableCount);
  for (int row = 0; row < TableCount; ++row) {
    ScatterTable& table = tables[row];
    const double spread = 10.0 + 2.0 * row;  // up to 78 degrees
    for (int j = 0; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = spread * std::pow(j / 100.0, 0.7);
    for (int i = 0; i < AzimuthRowCount; ++i) {
      for (int c = 0; c < AzimuthQuantileCount; ++c)
        table.AzimuthQuantiles[i][c] =
            static_cast<float>(c + 20.0 * std::sin(c * Deg * (1 + row % 3)) * (i + 1) / 86.0);
    }
  }
  return tables;
}

TEST(ReferenceTranscription, EverySlotAgreesBitForBit) {
  const std::vector<ScatterTable> tables = VariedTableSet();
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), tables);
  const testing::LibraryInstance library;
  TranscribedCall transcribed(tables);

  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  int served = 0;
  const int calls = 200000;
  for (int i = 0; i < calls; ++i) {
    testing::HostDataArray array;
    array.SetDirectory(directory.path());
    array.SetIncident(testing::DirectionFromAngles(27.0 * uniform(random), 360.0 * uniform(random)));
    array.SetNormal({0.0, 0.0, uniform(random) < 0.9 ? 1.0 : -1.0});
    array.SetSeed(std::floor(uniform(random) * 4294967296.0));
    array.SetTransmission(uniform(random) * 1.5 - 0.25);
    testing::HostDataArray expected = array;
    const int result = library.Scatter(array.data());
    ASSERT_EQ(result, transcribed.Call(expected.data())) << "call " << i;
    ASSERT_EQ(std::memcmp(array.data(), expected.data(), sizeof array.slots), 0) << "call " << i;
    served += result == 0;
  }
  EXPECT_GT(served, calls / 2);
}

}  // namespace
}  // namespace korvalin
