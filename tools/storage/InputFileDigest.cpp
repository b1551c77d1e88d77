#include "storage/InputFileDigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "storage/Sha256.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Bytes read and digested at a time.
constexpr std::size_t PieceBytes = 1 << 20;

// The files DigestedInput read to their end in this process, by path as
// named, each as it was read the first time.
struct ReadInputs {
  std::mutex mutex;
  std::map<std::string, RecordedInput> byPath;
};

ReadInputs& Readings() {
  static ReadInputs readings;
  return readings;
}

// Notes INPUT as the reading of PATH unless PATH was read whole before.
void NoteReading(const std::string& path, RecordedInput input) {
  ReadInputs& readings = Readings();
  const std::lock_guard<std::mutex> lock(readings.mutex);
  readings.byPath.emplace(path, std::move(input));
}

// The first whole reading of PATH in this process, if there was one.
std::optional<RecordedInput> ReadingOf(const std::string& path) {
  ReadInputs& readings = Readings();
  const std::lock_guard<std::mutex> lock(readings.mutex);
  const auto found = readings.byPath.find(path);
  if (found == readings.byPath.end()) return std::nullopt;
  return found->second;
}

// PATH made absolute, for the record; PATH itself if the system cannot tell.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : PathText(absolute);
}

// Whether PATH is a pipe (a FIFO, or the shell's <(...), which names one).
bool IsPipe(const std::string& path) {
  std::error_code error;
  return fs::status(path, error).type() == fs::file_type::fifo;
}

}  // namespace

// The bytes of a file in pieces of PieceBytes, each added to the digest as
// the reader comes to it.
class DigestedInput::DigestingBuffer : public std::streambuf {
 public:
  explicit DigestingBuffer(std::streambuf& source) : source_(source), piece_(PieceBytes) {}

  // What was read, if the reader came to the end of the file.
  std::optional<RecordedInput> WholeReading(bool pipe, const std::string& path) {
    if (!atEnd_) return std::nullopt;
    auto hex = digest_.HexDigest();
    if (!hex) return std::nullopt;
    RecordedInput input{{}, AbsolutePath(path), bytes_, *hex};
    input.pipe = pipe;
    return input;
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (atEnd_) return traits_type::eof();
    const std::streamsize count =
        source_.sgetn(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    if (count <= 0) {
      atEnd_ = true;
      return traits_type::eof();
    }
    const auto size = static_cast<std::size_t>(count);
    digest_.Add(std::string_view(piece_.data(), size));
    bytes_ += size;
    setg(piece_.data(), piece_.data(), piece_.data() + size);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::streambuf& source_;
  std::vector<char> piece_;
  Sha256 digest_;
  std::uintmax_t bytes_ = 0;
  bool atEnd_ = false;
};

DigestedInput::DigestedInput(const std::string& path)
    : path_(path), pipe_(IsPipe(path)), stream_(nullptr) {
  if (file_.open(path, std::ios::in | std::ios::binary) == nullptr) {
    stream_.setstate(std::ios::badbit);
    return;
  }
  buffer_ = std::make_unique<DigestingBuffer>(file_);
  stream_.rdbuf(buffer_.get());
}

DigestedInput::~DigestedInput() {
  if (!buffer_) return;
  if (auto reading = buffer_->WholeReading(pipe_, path_)) NoteReading(path_, std::move(*reading));
}

bool DigestedInput::IsOpen() const { return buffer_ != nullptr; }

std::istream& DigestedInput::Stream() { return stream_; }

ToolResult<RecordedInput> RecordInputFile(const std::string& option, const std::string& path) {
  if (auto reading = ReadingOf(path)) {
    reading->option = option;
    return *reading;
  }
  if (IsPipe(path))
    return ToolError{path +
                     ": a pipe not read to its end, which cannot be read again for the "
                     "set's record"};
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return ToolError{path + ": cannot read it for the set's record: " + std::strerror(errno)};
  RecordedInput input{option, AbsolutePath(path), 0, {}};
  Sha256 digest;
  std::string piece(PieceBytes, '\0');
  while (file) {
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    digest.Add(std::string_view(piece.data(), count));
    input.bytes += count;
  }
  if (file.bad()) return ToolError{path + ": cannot read it for the set's record"};
  auto hex = digest.HexDigest();
  if (!hex) return ToolError{path + ": the system's SHA-256 failed on it"};
  input.sha256 = *hex;
  return input;
}

}  // namespace korvalin
