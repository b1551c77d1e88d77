// Fuzzes the table files: a sound set with entries replaced, files cut short,
// lengthened or removed, made anew for each input and loaded by a fresh
// instance of the built module (the changed files are written, the others are
// links to the sound set's files). The first two calls race to load the set
// from two threads. Every call keeps the call rules; a set that breaks a load
// rule is refused by every call, and a later call with a sound set then loads
// and succeeds. The instance's caption for parameter number byte 0 is checked
// too: "Transmission" for 1, empty for any other.
//
// Input layout:
//   bytes 0-3   the seed of the calls, a little-endian 32-bit integer
//   then records of 13 bytes, each one change, applied in order:
//     byte 0      the table, by its row in load order (modulo 35)
//     byte 1      the change (modulo 4): 0 the double at index `where`,
//                 1 the float at index `where` (indices of the file taken as
//                 an array of doubles or floats, modulo its size), 2 the
//                 file's length set to `where` bytes (modulo 250,001; a longer
//                 file is padded with zeros), 3 the file removed
//     bytes 2-4   `where`, a little-endian 24-bit number
//     bytes 5-12  the new value: a double, or a float in the first 4 bytes
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "CallContract.h"
#include "SoundTableSet.h"
#include "TableRules.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

constexpr std::size_t SeedBytes = 4;
constexpr std::size_t RecordBytes = 13;

// One changed table file as it is to be written.
struct TableFile {
  ScatterTable image = fuzzing::GradedTable();
  std::size_t length = TableFileBytes;
  bool present = true;
};

// The changed files of the set by row; the others are the sound set's.
using ChangedFiles = std::map<int, TableFile>;

std::uint32_t ReadLittleEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

// Applies one 13-byte change record to the set.
void ApplyChange(const std::uint8_t* record, ChangedFiles& files) {
  TableFile& file = files[record[0] % TableCount];
  const std::uint32_t where = ReadLittleEndian(record + 2, 3);
  unsigned char* image = reinterpret_cast<unsigned char*>(&file.image);
  switch (record[1] % 4) {
    case 0:
      std::memcpy(image + where % (TableFileBytes / 8) * 8, record + 5, 8);
      break;
    case 1:
      std::memcpy(image + where % (TableFileBytes / 4) * 4, record + 5, 4);
      break;
    case 2:
      file.length = where % (2 * TableFileBytes + 1);
      break;
    default:
      file.present = false;
      break;
  }
}

// The load rules, checked here on their own: the file exists, holds at least
// 125,000 bytes, and its first 125,000 bytes meet the table rules.
bool MeetsLoadRules(const TableFile& file) {
  return file.present && file.length >= TableFileBytes && fuzzing::MeetsTableRules(file.image);
}

// Makes the set under DIR/QVX: each changed file that is present is written at
// its length, every unchanged one is a hard link to the sound set's file.
void WriteTableFiles(const std::string& directory, const ChangedFiles& files) {
  std::filesystem::create_directories(std::filesystem::path(directory) / "QVX");
  for (int row = 0; row < TableCount; ++row) {
    const std::string path = *TableFilePath(directory, TableNumberOfRow(row));
    const auto changed = files.find(row);
    if (changed == files.end()) {
      std::filesystem::create_hard_link(
          *TableFilePath(fuzzing::SoundSetDirectory(), TableNumberOfRow(row)), path);
      continue;
    }
    const TableFile& file = changed->second;
    if (!file.present) continue;
    fuzzing::Require(WriteScatterTableFile(path, file.image).ok(), "the table file is written");
    if (file.length != TableFileBytes) std::filesystem::resize_file(path, file.length);
  }
}

// A call at the incidence of a grid node, with normal +z, checked against the
// call rules; returns its result.
int CallAtNode(const testing::LibraryInstance& library, const std::string& directory, int row,
               double seed) {
  testing::HostDataArray before = fuzzing::CanaryArray();
  before.SetDirectory(directory);
  before.SetIncident(testing::DirectionFromAngles(PolarNodeSpacing * (row / AzimuthNodeCount),
                                                  AzimuthNodeSpacing * (row % AzimuthNodeCount)));
  before.SetNormal({0.0, 0.0, 1.0});
  before.SetSeed(seed);
  before.SetTransmission(1.0);
  testing::HostDataArray after = before;
  const int result = library.Scatter(after.data());
  fuzzing::CheckCallContract(before, after, result);
  return result;
}

// The caption of parameter `number`: "Transmission" for 1, empty for any other.
void CheckCaption(const testing::LibraryInstance& library, std::uint8_t number) {
  char caption[32];
  std::memset(caption, 'x', sizeof caption);
  caption[0] = static_cast<char>(number);
  fuzzing::Require(library.ParamNames(caption) == 0, "the caption call returns 0");
  fuzzing::Require(
      std::string(caption) == (number == TransmissionParameterNumber ? TransmissionCaption : ""),
      "the caption is Transmission for parameter 1, empty for any other");
}

}  // namespace
}  // namespace korvalin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalin;
  if (size < SeedBytes) return 0;
  const double seed = ReadLittleEndian(data, SeedBytes);
  ChangedFiles files;
  for (std::size_t at = SeedBytes; at + RecordBytes <= size; at += RecordBytes)
    ApplyChange(data + at, files);
  bool loadable = true;
  for (const auto& [row, file] : files) loadable = loadable && MeetsLoadRules(file);

  const testing::TemporaryDirectory directory;
  WriteTableFiles(directory.path(), files);
  const testing::LibraryInstance library;
  int racedResult = 0;
  std::thread racer(
      [&] { racedResult = CallAtNode(library, directory.path(), TableCount - 1, seed); });
  for (int row = 0; row < TableCount; ++row) {
    const int result = CallAtNode(library, directory.path(), row, seed);
    if (row == 0) racer.join();
    if (!loadable) fuzzing::Require(result == -1, "a set that breaks a load rule is refused");
  }
  if (!loadable) fuzzing::Require(racedResult == -1, "a set that breaks a load rule is refused");
  CheckCaption(library, data[0]);
  if (!loadable) {
    testing::HostDataArray retry;
    retry.SetDirectory(fuzzing::SoundSetDirectory());
    fuzzing::Require(library.Scatter(retry.data()) == 0,
                     "after a refused set, a call with a sound set loads and succeeds");
  }
  return 0;
}
