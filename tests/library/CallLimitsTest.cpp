// The limits of a scattering call, each at its exact edge: the normal test at
// |nn| = 0.9999999, polar angles between 85 and 86 degrees, the azimuth row of
// a polar angle, the 1001 draws of a run and the 1000 runs of a call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "support/TranscribedCall.h"

namespace korvalin {
namespace {

using testing::HostDataArray;

// Seeds spread over the whole 32-bit range.
double SpreadSeed(int i) { return static_cast<double>((i * 2654435761u) & 0xFFFFFFFFu); }

// Azimuth 4 i degrees throughout row i, so that the azimuth of a draw names
// the row it was read from; polar entries 1 to 100 from `polar(j)`.
template <typename PolarOfPercentile>
ScatterTable RowTaggedTable(PolarOfPercentile polar) {
  ScatterTable table = testing::FixedAngleTable(0.0);
  for (int j = 1; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = polar(j);
  for (int i = 0; i < AzimuthRowCount; ++i) {
    for (float& azimuth : table.AzimuthQuantiles[i]) azimuth = static_cast<float>(4 * i);
  }
  return table;
}

// A set of 35 copies of one table in a temporary directory, and a fresh
// instance of the module to call with it.
class OneTableSet {
 public:
  explicit OneTableSet(const ScatterTable& table) : tables_(testing::UniformTableSet(table)) {
    testing::WriteTableSet(directory_.path(), tables_);
  }

  // A call with this set; the result, with the array as the call left it.
  int Scatter(HostDataArray& array) const {
    array.SetDirectory(directory_.path());
    return library_.Scatter(array.data());
  }

  const std::vector<ScatterTable>& tables() const { return tables_; }
  const std::string& directory() const { return directory_.path(); }

 private:
  std::vector<ScatterTable> tables_;
  testing::TemporaryDirectory directory_;
  testing::LibraryInstance library_;
};

HostDataArray CallArray(const Direction& incident, const Direction& normal, double seed) {
  HostDataArray array;
  array.SetIncident(incident);
  array.SetNormal(normal);
  array.SetSeed(seed);
  return array;
}

// Polar angle G and azimuth alpha, in degrees, of a direction scattered from
// normal incidence: it is (-cos alpha sin G, sin alpha sin G, cos G).
struct ScatterAngles {
  double polar;
  double azimuth;  // in [0, 360)
};

ScatterAngles AnglesFromNormalIncidence(const Direction& d) {
  const double polar = testing::AngleBetweenDegrees({0.0, 0.0, 1.0}, d);
  const double azimuth = std::atan2(d.m, -d.l) / Deg;
  return {polar, azimuth < 0.0 ? azimuth + 360.0 : azimuth};
}

TEST(CallLimits, NormalOfExactly0_9999999IsAcceptedEitherWay) {
  // Polar angle 85.5 everywhere, any azimuth: from 19 degrees of incidence
  // some draws leave below the surface, so a normal along -z is served too.
  const OneTableSet set(testing::FixedAngleTable(85.5));
  const Direction tilted = testing::DirectionFromAngles(19.0, 0.0);
  const double limit = 0.9999999;
  const double below = std::nextafter(limit, 0.0);
  const struct {
    const char* what;
    Direction incident;
    Direction normal;
    bool served;
  } cases[] = {
      {"+z at the limit", {0.0, 0.0, 1.0}, {0.0, 0.0, limit}, true},
      {"-z at the limit", tilted, {0.0, 0.0, -limit}, true},
      {"+z just below the limit", {0.0, 0.0, 1.0}, {0.0, 0.0, below}, false},
      {"-z just below the limit", tilted, {0.0, 0.0, -below}, false},
  };
  for (const auto& c : cases) {
    int served = 0;
    for (int i = 0; i < 40; ++i) {
      HostDataArray array = CallArray(c.incident, c.normal, SpreadSeed(i));
      served += set.Scatter(array) == 0;
    }
    if (c.served) {
      EXPECT_GT(served, 0) << c.what;
    } else {
      EXPECT_EQ(served, 0) << c.what;
    }
  }
}

TEST(CallLimits, PolarAnglesBetween85And86DegreesAreServedFromRow85) {
  // Every percentile at 85.5 degrees: only the draws below the first
  // percentile (E < 1, about 1 in 100) come out lower.
  const OneTableSet set(RowTaggedTable([](int) { return 85.5; }));
  int at85_5 = 0;
  const int calls = 300;
  for (int i = 0; i < calls; ++i) {
    HostDataArray array = CallArray({0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, SpreadSeed(i));
    ASSERT_EQ(set.Scatter(array), 0) << "seed " << SpreadSeed(i);
    const ScatterAngles angles = AnglesFromNormalIncidence(array.Incident());
    if (std::fabs(angles.polar - 85.5) > 1e-9) continue;
    ++at85_5;
    EXPECT_NEAR(angles.azimuth, 4.0 * 85, 1e-9) << "seed " << SpreadSeed(i);
  }
  EXPECT_GT(at85_5, calls * 9 / 10);
}

TEST(CallLimits, AzimuthRowIsTheWholeDegreeOfThePolarAngle) {
  // Polar angles spread evenly over 0 to 85.9 degrees, so every row is reached.
  const OneTableSet set(RowTaggedTable([](int j) { return 0.859 * j; }));
  std::vector<int> drawsPerRow(AzimuthRowCount, 0);
  for (int i = 0; i < 4000; ++i) {
    HostDataArray array = CallArray({0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, SpreadSeed(i));
    ASSERT_EQ(set.Scatter(array), 0);
    const ScatterAngles angles = AnglesFromNormalIncidence(array.Incident());
    // Too close to a whole degree (or to 0) to tell the row from the angle.
    const double row = std::floor(angles.polar);
    if (angles.polar < 1.0 || angles.polar - row < 1e-6 || row + 1.0 - angles.polar < 1e-6)
      continue;
    EXPECT_NEAR(angles.azimuth, 4.0 * row, 1e-6) << "polar angle " << angles.polar;
    ++drawsPerRow[static_cast<int>(row)];
  }
  for (int row = 1; row < AzimuthRowCount; ++row) EXPECT_GT(drawsPerRow[row], 0) << "row " << row;
}

// A table with polar entries 0.859 j and the identity azimuth rows alpha = c.
ScatterTable GradedTable() {
  ScatterTable table = testing::FixedAngleTable(0.0);
  for (int j = 0; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = 0.859 * j;
  return table;
}

// Calls the library and the transcription on the same array; every slot must agree.
void ExpectSameAsTranscription(const OneTableSet& set, testing::TranscribedCall& transcribed,
                               const HostDataArray& before, int& result) {
  HostDataArray library = before;
  result = set.Scatter(library);
  HostDataArray expected = before;
  expected.SetDirectory(set.directory());
  ASSERT_EQ(result, transcribed.Call(expected.data()));
  ASSERT_EQ(std::memcmp(library.data(), expected.data(), sizeof library.slots), 0);
}

TEST(CallLimits, RunsOfDirectionsOffTheUnitSphereTakeTheir1001stDraw) {
  // Far off the unit sphere l'^2 + m'^2 mostly exceeds 1, so a run redraws up
  // to 1000 times and takes its 1001st draw whatever it is; now and then an
  // earlier draw falls inside. The transcription says which draw was taken.
  const OneTableSet set(GradedTable());
  testing::TranscribedCall transcribed(set.tables());
  const Direction incidents[] = {{10.0, 0.0, 10.0}, {-3.0, 4.0, 12.0}, {0.5, -0.2, 2.0}};
  int tookDraw1001 = 0;
  int tookAnEarlierRedraw = 0;
  for (const Direction& incident : incidents) {
    for (int i = 0; i < 60; ++i) {
      int result = -1;
      const HostDataArray before = CallArray(incident, {0.0, 0.0, 1.0}, SpreadSeed(i));
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsTranscription(set, transcribed, before, result))
          << "incident (" << incident.l << ", " << incident.m << ", " << incident.n << "), seed "
          << SpreadSeed(i);
      if (result != 0) continue;
      tookDraw1001 += transcribed.LastDraw() == 1001;
      tookAnEarlierRedraw += transcribed.LastDraw() > 1 && transcribed.LastDraw() < 1001;
    }
  }
  EXPECT_GT(tookDraw1001, 10);
  EXPECT_GT(tookAnEarlierRedraw, 10);
}

TEST(CallLimits, TheThousandthRunIsServedAndA1001stIsNotMade) {
  // A normal along -z and a ray 15 degrees off +z: a direction leaves below
  // the surface only from the top percentile of polar angles (up to 85.9
  // degrees) with an azimuth turning it down, about one run in 2500.
  ScatterTable table = testing::FixedAngleTable(5.0);
  table.PolarQuantiles[100] = 85.9;
  const OneTableSet set(table);
  const Direction incident{std::sin(15.0 * Deg), 0.0, std::cos(15.0 * Deg)};
  const Direction normal{0.0, 0.0, -1.0};
  // Found by calling the transcription on seeds 1, 2, 3, ...: the first seed
  // whose first served run is the 1000th, and the first that is refused after
  // 1000 runs but served by a 1001st. Both premises are checked here.
  const double servedAtRun1000 = 242.0;
  const double servedAtRun1001 = 2091.0;
  testing::TranscribedCall transcribed(set.tables());
  testing::TranscribedCall oneRunMore(set.tables(), 1001);
  HostDataArray premise = CallArray(incident, normal, servedAtRun1000);
  ASSERT_EQ(transcribed.Call(premise.data()), 0);
  ASSERT_EQ(transcribed.LastRun(), 1000);
  premise = CallArray(incident, normal, servedAtRun1001);
  ASSERT_EQ(oneRunMore.Call(premise.data()), 0);
  ASSERT_EQ(oneRunMore.LastRun(), 1001);

  int result = -1;
  ASSERT_NO_FATAL_FAILURE(ExpectSameAsTranscription(
      set, transcribed, CallArray(incident, normal, servedAtRun1000), result));
  EXPECT_EQ(result, 0);
  HostDataArray refused = CallArray(incident, normal, servedAtRun1001);
  EXPECT_EQ(set.Scatter(refused), -1);
  EXPECT_EQ(std::memcmp(&refused.slots[DirectionSlot], &incident, sizeof incident), 0);
}

}  // namespace
}  // namespace korvalin
