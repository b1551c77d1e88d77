// The one way every function of the C API runs: the work in a try block, each
// failure turned into a status and this thread's message, nothing thrown
// across the boundary.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "common/ToolResult.h"
#include "korvalin/korvalin.h"

namespace korvalin::api {

// A failure with its status, thrown inside the library and caught by Guarded.
struct ApiFailure {
  korvalin_status status;
  std::string message;
};

// Throws an ApiFailure of KORVALIN_ERROR_ARGUMENT.
[[noreturn]] void RefuseArgument(const std::string& message);

// A ToolResult's value, or its message thrown as KORVALIN_ERROR_INPUT.
template <typename T>
T ValueOrRefuse(ToolResult<T> result) {
  if (!result) throw ApiFailure{KORVALIN_ERROR_INPUT, result.error()};
  return std::move(result).value();
}

// The message korvalin_last_error gives on this thread.
const char* LastErrorText() noexcept;

// Records the message of this thread's failed call; where even that finds no
// memory, a fixed message takes its place.
void SetLastError(const std::string& message) noexcept;
void SetLastError(const char* message) noexcept;

// Runs `work`; KORVALIN_OK, or the failure's status with its message kept for
// korvalin_last_error (out of memory, any other exception, anything thrown).
template <typename Work>
korvalin_status Guarded(const Work& work) noexcept {
  try {
    SetLastError("");
    work();
    return KORVALIN_OK;
  } catch (const ApiFailure& failure) {
    SetLastError(failure.message);
    return failure.status;
  } catch (const std::bad_alloc&) {
    SetLastError("not enough memory for the call");
    return KORVALIN_ERROR_MEMORY;
  } catch (const std::exception& error) {
    SetLastError(error.what());
    return KORVALIN_ERROR_INTERNAL;
  } catch (...) {
    SetLastError("an unknown failure inside the library");
    return KORVALIN_ERROR_INTERNAL;
  }
}


// A copy of `text` the caller releases with korvalin_string_free.
char* CopyForCaller(const std::string& text);

// A pointer argument that must not be NULL; `name` is the parameter's name.
template <typename T>
T* Required(T* pointer, const char* name) {
  if (pointer == nullptr) RefuseArgument(std::string(name) + " is NULL");
  return pointer;
}

// A text argument that must not be NULL.
std::string RequiredText(const char* text, const char* name);

// The threads of a call: 0 for every core, else 1 to MaxThreads.
int ThreadsOf(int threads);

// An incidence angle that must be a finite number.
double FiniteAngle(double degrees, const char* name);

}  // namespace korvalin::api
