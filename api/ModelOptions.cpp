/*
 * Reads a model's option text with a CLI11 parser that AddModelOptions sets up, then builds the
 * model from the choice. Parse and build errors both come back as a ToolError that quotes the
 * text.
 */
#include "ModelOptions.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace korvalin::api {

ToolResult<tables::ModelChoice> ChoiceOfOptions(const std::string& text) {
  CLI::App parser{"a model and its options"};
  tables::ModelChoice choice;
  tables::AddModelOptions(parser, choice);
  try {
    // false tells CLI11 the text has no program name at its front.
    parser.parse(text, false);
  } catch (const CLI::ParseError& error) {
    return ToolError{fmt::format("\"{}\": {}", text, error.what())};
  }
  // Runs only after a successful parse.
  tables::NoteGivenOptions(parser, choice);
  return choice;
}

ToolResult<tables::BuiltModel> ModelOfOptions(const std::string& text) {
  const ToolResult<tables::ModelChoice> choice = ChoiceOfOptions(text);
  // This message already quotes the text, so it is passed on as it is.
  if (!choice) return ToolError{choice.error()};
  ToolResult<tables::BuiltModel> model = tables::ModelOfChoice(*choice);
  if (!model) return ToolError{fmt::format("\"{}\": {}", text, model.error())};
  return model;
}

}  // namespace korvalin::api
