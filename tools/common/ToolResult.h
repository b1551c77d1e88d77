// The one error type of the tools: a value, or the message that says why there
// is none. Messages name the file, line, option or value at fault.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace korvalin {

// A failure: the message a command prints before it exits with ExitBadInput.
struct ToolError {
  std::string message;
};

// Either a value of type T or a ToolError.
template <typename T>
class ToolResult {
 public:
  ToolResult(T value) : state_(std::move(value)) {}
  ToolResult(ToolError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  const std::string& error() const { return std::get<ToolError>(state_).message; }

 private:
  std::variant<T, ToolError> state_;
};

// Success without a value: the result of a step that only acts.
struct Done {};
using ToolStatus = ToolResult<Done>;

}  // namespace korvalin
