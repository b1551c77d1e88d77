// Old spellings of options, kept working: an alias sets the same value as the
// option it stands for, and --help lists it apart, under "Old names".
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace korvalin::cli {

// The heading of the aliases in --help.
inline constexpr char OldNamesGroup[] = "Old names";

// The option `alias` (for example "--csv"), setting `value` as `option` does.
template <typename T>
CLI::Option* AddOptionAlias(CLI::App& command, const std::string& alias, T& value,
                            CLI::Option* option) {
  return command.add_option(alias, value, "the old name of " + option->get_name())
      ->group(OldNamesGroup);
}

// The flag `alias` (for example "--force"), setting `value` as the flag `option` does.
inline CLI::Option* AddFlagAlias(CLI::App& command, const std::string& alias, bool& value,
                                 CLI::Option* option) {
  return command.add_flag(alias, value, "the old name of " + option->get_name())
      ->group(OldNamesGroup);
}

}  // namespace korvalin::cli
