// Standard output and standard error on Linux: each replaced by a stream of
// the C library (fopencookie) that writes what it is given to the same file
// descriptor through ShownText. A character whose bytes are split between
// two writes waits for its last byte.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "common/ShownText.h"
#include "korvalin/cli/ShownOutput.h"

namespace korvalin::cli {
namespace {

// One of the two streams: its file descriptor and the text on its way.
struct ShownStream {
  int descriptor;
  ShownPieces pieces;
};

ShownStream ShownStdout{STDOUT_FILENO, {}};
ShownStream ShownStderr{STDERR_FILENO, {}};

// Writes every byte of TEXT to DESCRIPTOR, across short writes and interrupted calls.
bool WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ssize_t WriteShown(void* cookie, const char* bytes, size_t size) {
  auto& stream = *static_cast<ShownStream*>(cookie);
  if (!WriteAll(stream.descriptor, stream.pieces.Add(std::string_view(bytes, size)))) return -1;
  return static_cast<ssize_t>(size);
}

// At exit: what the streams hold, and a character that never got its last bytes.
void WriteWhatIsLeft() {
  std::fflush(stdout);
  std::fflush(stderr);
  for (ShownStream* stream : {&ShownStdout, &ShownStderr})
    WriteAll(stream->descriptor, stream->pieces.Rest());
}

// A stream writing through ShownText to STREAM's descriptor, buffered as
// standard output or error are: by lines on a terminal, not at all for errors.
FILE* ShownFile(ShownStream& stream, int buffering) {
  FILE* file = fopencookie(&stream, "w", {nullptr, WriteShown, nullptr, nullptr});
  if (file != nullptr) setvbuf(file, nullptr, buffering, BUFSIZ);
  return file;
}

}  // namespace

void ShowPrintedText() {
  std::fflush(stdout);
  std::fflush(stderr);
  const int outBuffering = isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF;
  if (FILE* out = ShownFile(ShownStdout, outBuffering)) stdout = out;
  if (FILE* err = ShownFile(ShownStderr, _IONBF)) stderr = err;
  std::atexit(WriteWhatIsLeft);
}

}  // namespace korvalin::cli
