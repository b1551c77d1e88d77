// The library against the line-by-line transcription of the scattering call:
// every slot must agree bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "support/TranscribedCall.h"

namespace korvalin {
namespace {

TEST(ReferenceTranscription, EverySlotAgreesBitForBit) {
  const std::vector<ScatterTable> tables = testing::VariedTableSet();
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), tables);
  const testing::LibraryInstance library;
  // The transcription is built from the same tables the library reads from disk, so both sides
  // sample identical data.
  testing::TranscribedCall transcribed(tables);

  // A fixed seed makes the 200000 calls repeatable, so the call index in a failure message can be
  // replayed.
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  int served = 0;
  const int calls = 200000;
  for (int i = 0; i < calls; ++i) {
    testing::HostDataArray array;
    array.SetDirectory(directory.path());
    array.SetIncident(
        testing::DirectionFromAngles(27.0 * uniform(random), 360.0 * uniform(random)));
    // One normal in ten points toward -z.
    array.SetNormal({0.0, 0.0, uniform(random) < 0.9 ? 1.0 : -1.0});
    // An integer seed from 0 to 2^32 - 1, stored as a double.
    array.SetSeed(std::floor(uniform(random) * 4294967296.0));
    array.SetTransmission(uniform(random) * 1.5 - 0.25);
    // Copied before the call so that both sides start from the same input bytes.
    testing::HostDataArray expected = array;
    const int result = library.Scatter(array.data());
    ASSERT_EQ(result, transcribed.Call(expected.data())) << "call " << i;
    // memcmp compares bit patterns, so NaNs and signed zeros must agree too, not just values.
    ASSERT_EQ(std::memcmp(array.data(), expected.data(), sizeof array.slots), 0) << "call " << i;
    served += result == 0;
  }
  // Guards against a run whose agreement rests mostly on refusals.
  EXPECT_GT(served, calls / 2);
}

}  // namespace
}  // namespace korvalin
