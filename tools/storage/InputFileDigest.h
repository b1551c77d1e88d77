// What a set's record says of an input file: where it is, its size and its
// SHA-256, so that the data a set came from can be recognised later. The
// digest is of the very bytes a reader took, as it took them: a pipe (the
// shell's `<(...)`) can be read only once, and a file can change between two
// readings.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "storage/SetRecord.h"
#include "common/ToolResult.h"

namespace korvalin {

// An input file open for a reader: every byte the reader takes passes
// through a SHA-256 on its way. Once the reader has taken the last byte,
// the file's record (RecordInputFile) is of what it read.
class DigestedInput {
 public:
  explicit DigestedInput(const std::string& path);
  ~DigestedInput();
  DigestedInput(const DigestedInput&) = delete;
  DigestedInput& operator=(const DigestedInput&) = delete;

  // Whether the file could be opened; if not, errno says why.
  bool IsOpen() const;

  // The bytes of the file, for the reader.
  std::istream& Stream();

 private:
  class DigestingBuffer;
  std::string path_;
  bool pipe_ = false;
  std::filebuf file_;
  std::unique_ptr<DigestingBuffer> buffer_;
  std::istream stream_;
};

// The record of the file PATH named by OPTION: of the bytes a DigestedInput
// of PATH read to its end in this process, the first time it did; else, for a
// regular file, read now, in pieces. Or a message naming the file and why it
// cannot be had (a pipe that was not read to its end cannot be read again).
ToolResult<RecordedInput> RecordInputFile(const std::string& option, const std::string& path);

}  // namespace korvalin
