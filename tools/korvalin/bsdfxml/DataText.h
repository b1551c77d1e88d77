// The numbers of a ScatteringData text: separated by white space, commas or
// semicolons, in any mix; braces stand alone for the tensor trees. They are
// read one at a time, so that a reader holds the values it keeps and never a
// list of tokens many times the size of the text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/ToolResult.h"

namespace korvalin::bsdfxml {

// One token of a ScatteringData text.
struct DataToken {
  enum Kind { Number, Open, Close } kind;
  double value;  // for a Number
  int line;      // from the start of the text, 0 for its first line
};

// The tokens of a text in order.
class DataTokenReader {
 public:
  // Reads TEXT, which must outlive the reader; messages count lines from FIRSTLINE.
  DataTokenReader(const std::string& text, int firstLine) : text_(text), firstLine_(firstLine) {}

  // Moves to the next token; false at the end of the text, or at a token that
  // is neither a finite number nor a brace (then Error() names it).
  bool Next();

  const DataToken& Current() const { return current_; }

  // The message naming the token that is no number, with its line; empty when none was met.
  const std::string& Error() const { return error_; }

 private:
  const std::string& text_;
  int firstLine_;
  std::size_t at_ = 0;
  int line_ = 0;
  DataToken current_{DataToken::Number, 0.0, 0};
  std::string error_;
};

// How many tokens TEXT holds, or the message naming the first that is neither
// a finite number nor a brace, with its line counted from FIRSTLINE.
ToolResult<std::size_t> CountDataTokens(const std::string& text, int firstLine);

// The tokens of TEXT, or the same message.
ToolResult<std::vector<DataToken>> DataTokens(const std::string& text, int firstLine);

}  // namespace korvalin::bsdfxml
