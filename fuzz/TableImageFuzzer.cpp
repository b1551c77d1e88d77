// Fuzzes the check of a table file image, in memory: the sound graded table
// with bytes overwritten, judged by the library and by the load rules written
// out on their own. The two verdicts must agree.
//
// Input layout: records of 12 bytes, each one change, applied in order:
//   bytes 0-3   the byte offset in the image, a little-endian 32-bit number
//               (modulo 125,000)
//   bytes 4-11  the bytes written from there on (cut at the end of the image)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CallContract.h"
#include "SoundTableSet.h"
#include "TableRules.h"

namespace korvalin {
namespace {

constexpr std::size_t RecordBytes = 12;
constexpr std::size_t OffsetBytes = 4;

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Writes the bytes of one record into the image.
void ApplyChange(const std::uint8_t* record, unsigned char (&image)[TableFileBytes]) {
  const std::size_t offset = ReadLittleEndian32(record) % TableFileBytes;
  const std::size_t count = std::min(RecordBytes - OffsetBytes, TableFileBytes - offset);
  std::memcpy(image + offset, record + OffsetBytes, count);
}

}  // namespace
}  // namespace korvalin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalin;
  static const ScatterTable sound = fuzzing::GradedTable();
  static ScatterTable table;
  std::memcpy(&table, &sound, sizeof table);
  auto& image = reinterpret_cast<unsigned char(&)[TableFileBytes]>(table);
  for (std::size_t at = 0; at + RecordBytes <= size; at += RecordBytes)
    ApplyChange(data + at, image);
  fuzzing::Require(IsUsableTableImage(image) == fuzzing::MeetsTableRules(table),
                   "the image is usable exactly when it meets the load rules");
  return 0;
}
