// --json: a command's figures as one JSON document on standard output, in
// place of the text for people; messages stay on standard error. Each command
// builds its document from the same figures its text is printed from.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace korvalin::cli {

using Json = nlohmann::ordered_json;

// The --json flag of a command.
CLI::Option* AddJsonFlag(CLI::App& command, bool& json);

// DOCUMENT with every text in it, keys too, as ShownText shows it: paths and
// lines of files may hold bytes that are not UTF-8, which JSON cannot carry.
Json WithShownText(const Json& document);

// The document as PrintJson writes it, without the newline: the text the C
// API hands over.
std::string JsonText(const Json& document);

// The document, indented, and a newline, on standard output; a figure that
// is not a number (NaN, infinite) is written as null, and texts are shown as
// in the text reports (WithShownText).
void PrintJson(const Json& document);

}  // namespace korvalin::cli
