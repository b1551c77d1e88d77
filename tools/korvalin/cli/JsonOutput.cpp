#include "korvalin/cli/JsonOutput.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace korvalin::cli {
namespace {

// Spaces per level of the printed document.
constexpr int JsonIndent = 2;

}  // namespace

CLI::Option* AddJsonFlag(CLI::App& command, bool& json) {
  return command.add_flag("--json", json,
                          "print the figures as one JSON document on standard output instead of "
                          "the text (docs/json.md)");
}

void PrintJson(const Json& document) { fmt::print("{}\n", document.dump(JsonIndent)); }

}  // namespace korvalin::cli
