// What a set's record says of an input file: where it is, its size and its
// SHA-256, so that the data a set came from can be recognised later.
#pragma once

#include <string>

#include "storage/SetRecord.h"
#include "common/ToolResult.h"

namespace korvalin {

// The record of the file PATH named by OPTION, read in pieces; or a message
// naming the file and why it cannot be read.
ToolResult<RecordedInput> RecordInputFile(const std::string& option, const std::string& path);

}  // namespace korvalin
