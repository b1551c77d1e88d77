// The numbers of a ScatteringData text: separated by white space, commas or
// semicolons, in any mix; braces stand alone for the tensor trees.
#pragma once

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

// The tokens of TEXT, or the message naming the first that is neither a
// finite number nor a brace, with its line counted from FIRSTLINE.
ToolResult<std::vector<DataToken>> DataTokens(const std::string& text, int firstLine);

}  // namespace korvalin::bsdfxml
