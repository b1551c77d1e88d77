/*
 * Supplies the helpers the C entry points run inside Guarded. Each argument check throws an
 * ApiFailure of KORVALIN_ERROR_ARGUMENT. Each thread keeps its own last message, in thread-local
 * storage, for korvalin_last_error. SetLastError never throws, so Guarded can call it from inside
 * its catch blocks.
 */
#include "ApiCall.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/ToolLimits.h"

namespace korvalin::api {
namespace {

// This thread's message, or the fixed text used when copying it ran out of memory.
struct LastError {
  std::string text;
  // When not null, LastErrorText returns this text in place of `text`; a successful copy clears it
  // again.
  const char* fixed = nullptr;
};

LastError& ThisThreadsError() {
  thread_local LastError error;
  return error;
}

}  // namespace

void RefuseArgument(const std::string& message) {
  throw ApiFailure{KORVALIN_ERROR_ARGUMENT, message};
}

void SetLastError(const char* message) noexcept {
  LastError& error = ThisThreadsError();
  try {
    error.text.assign(message);
    error.fixed = nullptr;
  } catch (...) {
    // Reached when copying the message throws. The fixed text is shown in its place, so the call
    // still reports something.
    error.fixed = "not enough memory for the call's message";
  }
}

void SetLastError(const std::string& message) noexcept { SetLastError(message.c_str()); }

const char* LastErrorText() noexcept {
  const LastError& error = ThisThreadsError();
  return error.fixed ? error.fixed : error.text.c_str();
}

char* CopyForCaller(const std::string& text) {
  // Allocates one byte past size for the terminating NUL, which the memcpy copies. A failed malloc
  // throws bad_alloc, so Guarded answers KORVALIN_ERROR_MEMORY.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::string RequiredText(const char* text, const char* name) {
  return std::string(Required(text, name));
}

int ThreadsOf(int threads) {
  // 0 becomes the machine's core count. A value such as 4 passes through unchanged, while -1 or
  // anything above MaxThreads is refused.
  if (threads == 0) return MachineCores();
  if (threads < 0 || threads > MaxThreads)
    RefuseArgument("threads " + std::to_string(threads) + ": expected 0 (every core) or 1 to " +
                   std::to_string(MaxThreads));
  return threads;
}

double FiniteAngle(double degrees, const char* name) {
  if (!std::isfinite(degrees)) RefuseArgument(std::string(name) + " is not a finite number");
  return degrees;
}

}  // namespace korvalin::api
