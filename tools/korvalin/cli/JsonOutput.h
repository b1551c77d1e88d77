// --json: a command's figures as one JSON document on standard output, in
// place of the text for people; messages stay on standard error. Each command
// builds its document from the same figures its text is printed from.
#pragma once

#include <nlohmann/json.hpp>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace korvalin::cli {

using Json = nlohmann::ordered_json;

// The --json flag of a command.
CLI::Option* AddJsonFlag(CLI::App& command, bool& json);

// The document, indented, and a newline, on standard output; a figure that
// is not a number (NaN, infinite) is written as null.
void PrintJson(const Json& document);

}  // namespace korvalin::cli
