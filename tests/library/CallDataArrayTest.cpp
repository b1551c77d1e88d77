// The host's data array as every host program fills it: each input lands in
// its slot and nowhere else, the directory text is bounded by its 400 bytes,
// and each output is read from its slot. Slot numbers are written out here as
// the host documents them, not taken from the constants under test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CallDataArray.h"
#include "common/HostCall.h"
#include "tables/TableFileName.h"

namespace korvalin {
namespace {

constexpr char CanaryText = 'x';  // every directory byte before a write

// An array whose every slot holds a distinct value and whose directory bytes
// are all the canary text, so that any byte a write touches shows.
std::array<double, DataArraySlots> CanaryArray() {
  std::array<double, DataArraySlots> data;
  for (int slot = 0; slot < DataArraySlots; ++slot) data[slot] = -1000.0 - 0.5 * slot;
  std::memset(DirectoryTextBytes(data.data()), CanaryText, TableDirectoryBytes);
  return data;
}

// The slots that differ, bit for bit, between two arrays.
std::vector<int> ChangedSlots(const std::array<double, DataArraySlots>& before,
                              const std::array<double, DataArraySlots>& after) {
  std::vector<int> changed;
  for (int slot = 0; slot < DataArraySlots; ++slot)
    if (std::memcmp(&before[slot], &after[slot], sizeof(double)) != 0) changed.push_back(slot);
  return changed;
}

TEST(CallDataArray, EachInputLandsInItsSlotsAndNowhereElse) {
  struct InputCase {
    const char* what;
    std::function<void(double*)> write;
    std::vector<int> slots;
    std::vector<double> values;
  };
  const InputCase cases[] = {
      {"incident direction",
       [](double* d) {
         WriteIncidentDirection(d, {0.25, -0.5, 0.75});
       },
       {4, 5, 6},
       {0.25, -0.5, 0.75}},
      {"surface normal",
       [](double* d) {
         WriteSurfaceNormal(d, {0.125, 0.0, -1.0});
       },
       {7, 8, 9},
       {0.125, 0.0, -1.0}},
      {"seed", [](double* d) { WriteSeed(d, 4294967295.0); }, {16}, {4294967295.0}},
      {"transmission", [](double* d) { WriteTransmissionParameter(d, 0.375); }, {51}, {0.375}},
  };
  for (const InputCase& c : cases) {
    const auto before = CanaryArray();
    auto after = before;
    c.write(after.data());
    EXPECT_EQ(ChangedSlots(before, after), c.slots) << c.what;
    for (std::size_t k = 0; k < c.slots.size(); ++k)
      EXPECT_EQ(after[c.slots[k]], c.values[k]) << c.what << ": slot " << c.slots[k];
  }
}

TEST(CallDataArray, OutputsAreReadFromSlots4To6And10And12) {
  auto data = CanaryArray();
  data[4] = 0.5;
  data[5] = -0.25;
  data[6] = 0.8;
  data[10] = 1.0;
  data[12] = 0.625;
  const Direction scattered = ReadScatteredDirection(data.data());
  EXPECT_EQ(scattered.l, 0.5);
  EXPECT_EQ(scattered.m, -0.25);
  EXPECT_EQ(scattered.n, 0.8);
  EXPECT_EQ(ReadUnitOutput(data.data()), 1.0);
  EXPECT_EQ(ReadHandedBackTransmission(data.data()), 0.625);
}

TEST(CallDataArray, DirectoryTextFitsWithItsNulOrIsNotWrittenAtAll) {
  struct TextCase {
    const char* what;
    std::size_t length;
    bool written;
    bool readByLibrary;
  };
  const TextCase cases[] = {
      {"empty", 0, true, true},
      {"longest the library reads", MaxDirectoryLength, true, true},
      {"one more than the library reads", MaxDirectoryLength + 1, true, false},
      {"longest with room for its NUL", TableDirectoryBytes - 1, true, false},
      {"no room for its NUL", TableDirectoryBytes, false, false},
      {"far too long", 2 * TableDirectoryBytes, false, false},
  };
  for (const TextCase& c : cases) {
    const std::string text(c.length, 'd');
    const auto before = CanaryArray();
    auto after = before;
    EXPECT_EQ(WriteTableDirectory(after.data(), text), c.written) << c.what;
    EXPECT_EQ(DirectoryTextFits(c.length), c.written) << c.what;
    if (!c.written) {
      EXPECT_TRUE(ChangedSlots(before, after).empty()) << c.what;
      continue;
    }
    const char* bytes = reinterpret_cast<const char*>(after.data());
    EXPECT_EQ(std::memcmp(bytes, before.data(), 2000), 0) << c.what << ": bytes before 2000";
    EXPECT_EQ(std::string(bytes + 2000, c.length), text) << c.what;
    EXPECT_EQ(bytes[2000 + c.length], '\0') << c.what;
    for (std::size_t i = 2000 + c.length + 1; i < 2000 + TableDirectoryBytes; ++i)
      ASSERT_EQ(bytes[i], CanaryText) << c.what << ": byte " << i << " after the NUL";

    char directory[TableDirectoryBytes];
    EXPECT_EQ(ReadTableDirectory(after.data(), directory), c.readByLibrary) << c.what;
    if (c.readByLibrary) {
      EXPECT_EQ(directory, text) << c.what;
    }
  }
}

TEST(HostCall, SurfaceArrayIsZeroButForItsSettingsAndRefusesATextWithNoRoom) {
  const std::vector<double> data =
      trace::MakeHostDataArray({"/tables", 0.5, Direction{0.0, 0.0, -1.0}});
  ASSERT_EQ(data.size(), static_cast<std::size_t>(DataArraySlots));
  std::array<double, DataArraySlots> expected{};
  expected[9] = -1.0;
  expected[51] = 0.5;
  std::memcpy(reinterpret_cast<char*>(expected.data()) + 2000, "/tables", 8);
  EXPECT_EQ(std::memcmp(data.data(), expected.data(), sizeof expected), 0);

  const trace::SurfaceSettings tooLong{std::string(TableDirectoryBytes, 'd'), 1.0, {0, 0, 1}};
  EXPECT_THROW(trace::MakeHostDataArray(tooLong), std::invalid_argument);
}

}  // namespace
}  // namespace korvalin
