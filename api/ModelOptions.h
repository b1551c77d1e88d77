// A model and its options given as one text, read as `tables make` reads its
// command line ("--model elliptical --fwhm-a 20 --fwhm-b 5").
#pragma once

#include <string>

#include "common/ToolResult.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::api {

// The choice the text makes, or the message naming what cannot be read.
ToolResult<tables::ModelChoice> ChoiceOfOptions(const std::string& text);

// The model the text describes, or the message that says what is wrong.
ToolResult<tables::BuiltModel> ModelOfOptions(const std::string& text);

}  // namespace korvalin::api
