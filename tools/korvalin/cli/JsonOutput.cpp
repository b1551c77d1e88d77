/*
 * Turns a command's JSON document into printed text: WithShownText copies the document with every
 * string and every key passed through ShownText, JsonText dumps that copy indented two spaces per
 * level, and PrintJson writes it to stdout with a newline. AddJsonFlag only binds --json to the
 * command's bool.
 */
#include "korvalin/cli/JsonOutput.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/ShownText.h"

namespace korvalin::cli {
namespace {

// Spaces per level of the printed document.
constexpr int JsonIndent = 2;

}  // namespace

Json WithShownText(const Json& document) {
  if (document.is_string()) return ShownText(document.get_ref<const std::string&>());
  if (document.is_array()) {
    Json array = Json::array();
    for (const Json& element : document) array.push_back(WithShownText(element));
    return array;
  }
  if (document.is_object()) {
    Json object = Json::object();
    for (const auto& [key, value] : document.items()) object[ShownText(key)] = WithShownText(value);
    return object;
  }
  // Numbers, booleans and null need no showing and come back as they are.
  return document;
}

CLI::Option* AddJsonFlag(CLI::App& command, bool& json) {
  return command.add_flag("--json", json,
                          "print the figures as one JSON document on standard output instead of "
                          "the text (docs/json.md)");
}

std::string JsonText(const Json& document) { return WithShownText(document).dump(JsonIndent); }

void PrintJson(const Json& document) { fmt::print("{}\n", JsonText(document)); }

}  // namespace korvalin::cli
