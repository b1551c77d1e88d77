// The registry of models and data sources: each declares, in its own file, its
// name, its options (flag, help text, default) and the factory that turns the
// values of those options into a model. `tables make`, its help text and every
// other command that takes a target "as for make" read the registry.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLineApp.h"

#include "common/ToolResult.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// How the value of an option is read: a number, a text (one of `choices` if
// there are any), the path of an input file, or a flag that is given or not.
enum class OptionKind { Number, Text, InputFile, Flag };

// One option of a model.
struct ModelOption {
  std::string flag;  // the long name with its dashes, e.g. "--fwhm"
  std::string help;
  OptionKind kind = OptionKind::Number;
  bool required = true;
  std::string defaultValue = {};          // the value in effect when an optional one is not given
  std::vector<std::string> choices = {};  // the values a Text option may take
};

// The model named on a command line and the values given for its options.
struct ModelChoice {
  std::string model;
  std::map<std::string, double> numbers;     // Number options, by flag
  std::map<std::string, std::string> texts;  // Text and InputFile options, by flag
  std::set<std::string> given;               // the flags given

  bool Given(const std::string& flag) const { return given.count(flag) > 0; }
  double Number(const std::string& flag) const;
  // The text given for the flag, or the chosen model's default for it when it was not given.
  std::string Text(const std::string& flag) const;
};

// One model or data source.
struct ModelEntry {
  std::string name;
  std::vector<ModelOption> options;
  // The model the values describe, or the message that says what is wrong.
  std::function<ToolResult<BuiltModel>(const ModelChoice&)> make;
  // What `make --help` says of the data it reads; empty for analytic models.
  std::string rules = {};
};

// The text given for FLAG in CHOICE, or ENTRY's own default for it when it was
// not given (empty when ENTRY has no such option).
std::string OptionText(const ModelEntry& entry, const ModelChoice& choice, const std::string& flag);

// Every model and data source, in the order --help lists them.
const std::vector<ModelEntry>& RegisteredModels();

// The entry of a name, or nothing.
const ModelEntry* FindModel(const std::string& name);

// Adds --model and the options of every model to a command; the values land in
// `choice` once the command line is parsed (see NoteGivenOptions). --model is
// required unless the command has another source of tables.
void AddModelOptions(CLI::App& command, ModelChoice& choice, bool modelRequired = true);

// Records in `choice` which model options the parsed command line gave; call
// it from the command's callback.
void NoteGivenOptions(const CLI::App& command, ModelChoice& choice);

// The model the choice names, after checking that every option it needs was
// given and none of another model's; or the message naming the first misfit.
ToolResult<BuiltModel> ModelOfChoice(const ModelChoice& choice);

// Each option of the chosen model with the value in effect, defaults included,
// in declaration order: what a record of the set says it was made from.
std::vector<std::pair<const ModelOption*, std::string>> OptionValues(const ModelChoice& choice);

// The rules of the data sources, for the footer of --help.
std::string DataRules();

}  // namespace korvalin::tables
