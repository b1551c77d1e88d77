#include "korvalin/tables/models/ModelRegistry.h"

#include <algorithm>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "korvalin/cli/PathChecks.h"

namespace korvalin::tables {

// Each model file defines one function that returns its entry; the build lists
// them once, in the order --help shows them (see CMakeLists.txt).
#include "ModelList.inc"

namespace {

// The option of an entry with this flag, or nothing.
const ModelOption* OptionOf(const ModelEntry& entry, const std::string& flag) {
  for (const auto& option : entry.options)
    if (option.flag == flag) return &option;
  return nullptr;
}

// The first option of any model with this flag: the one whose kind and choices
// every model sharing the flag must agree on (each keeps its own default).
const ModelOption* AnyOptionOf(const std::string& flag) {
  for (const auto& entry : RegisteredModels())
    if (const auto* option = OptionOf(entry, flag)) return option;
  return nullptr;
}

// The help text of a flag: "model: help" for each model that declares it.
std::string HelpOf(const std::string& flag) {
  std::vector<std::string> parts;
  for (const auto& entry : RegisteredModels())
    if (const auto* option = OptionOf(entry, flag))
      parts.push_back(entry.name + ": " + option->help);
  return fmt::format("{}", fmt::join(parts, "; "));
}

// The flags of every model, each once, in the order the models declare them.
std::vector<std::string> AllFlags() {
  std::vector<std::string> flags;
  for (const auto& entry : RegisteredModels())
    for (const auto& option : entry.options)
      if (std::find(flags.begin(), flags.end(), option.flag) == flags.end())
        flags.push_back(option.flag);
  return flags;
}

// A message naming the first option that is missing for the model or given
// without belonging to it; empty when the options fit the model.
std::string OptionMismatch(const ModelEntry& entry, const std::set<std::string>& given) {
  for (const auto& flag : given)
    if (!OptionOf(entry, flag))
      return fmt::format("{} does not apply to --model {}", flag, entry.name);
  for (const auto& option : entry.options)
    if (option.required && !given.count(option.flag))
      return fmt::format("--model {} needs {}", entry.name, option.flag);
  return {};
}

// The names of the models, for --model.
std::vector<std::string> ModelNames() {
  std::vector<std::string> names;
  for (const auto& entry : RegisteredModels()) names.push_back(entry.name);
  return names;
}

}  // namespace

double ModelChoice::Number(const std::string& flag) const {
  const auto value = numbers.find(flag);
  return value == numbers.end() ? 0.0 : value->second;
}

std::string ModelChoice::Text(const std::string& flag) const {
  static const ModelEntry NoModel{};
  const ModelEntry* entry = FindModel(model);
  return OptionText(entry ? *entry : NoModel, *this, flag);
}

std::string OptionText(const ModelEntry& entry, const ModelChoice& choice,
                       const std::string& flag) {
  const auto value = choice.texts.find(flag);
  if (value != choice.texts.end() && choice.Given(flag)) return value->second;
  const auto* option = OptionOf(entry, flag);
  return option ? option->defaultValue : std::string{};
}

const ModelEntry* FindModel(const std::string& name) {
  const auto& entries = RegisteredModels();
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const ModelEntry& e) { return e.name == name; });
  return entry == entries.end() ? nullptr : &*entry;
}

void AddModelOptions(CLI::App& command, ModelChoice& choice, bool modelRequired) {
  const auto names = ModelNames();
  command.add_option("--model", choice.model, fmt::format("{}", fmt::join(names, ", ")))
      ->required(modelRequired)
      ->check(CLI::IsMember(names));
  for (const auto& flag : AllFlags()) {
    const ModelOption& option = *AnyOptionOf(flag);
    CLI::Option* added = option.kind == OptionKind::Number
                             ? command.add_option(flag, choice.numbers[flag], HelpOf(flag))
                         : option.kind == OptionKind::Flag
                             ? command.add_flag(flag)->description(HelpOf(flag))
                             : command.add_option(flag, choice.texts[flag], HelpOf(flag));
    if (!option.choices.empty()) added->check(CLI::IsMember(option.choices));
    if (option.kind == OptionKind::InputFile) added->check(cli::ExistingFileCheck());
  }
}

void NoteGivenOptions(const CLI::App& command, ModelChoice& choice) {
  for (const auto& flag : AllFlags())
    if (command.count(flag) > 0) choice.given.insert(flag);
}

ToolResult<BuiltModel> ModelOfChoice(const ModelChoice& choice) {
  const ModelEntry* entry = FindModel(choice.model);
  if (!entry) return ToolError{fmt::format("unknown model {}", choice.model)};
  if (auto mismatch = OptionMismatch(*entry, choice.given); !mismatch.empty())
    return ToolError{mismatch};
  return entry->make(choice);
}

std::vector<std::pair<const ModelOption*, std::string>> OptionValues(const ModelChoice& choice) {
  std::vector<std::pair<const ModelOption*, std::string>> values;
  const ModelEntry* entry = FindModel(choice.model);
  if (!entry) return values;
  for (const auto& option : entry->options) {
    if (option.kind == OptionKind::Number)
      values.emplace_back(&option, choice.Given(option.flag)
                                       ? fmt::format("{}", choice.Number(option.flag))
                                       : option.defaultValue);
    else if (option.kind == OptionKind::Flag)
      values.emplace_back(&option, choice.Given(option.flag) ? "yes" : "");
    else
      values.emplace_back(&option, choice.Text(option.flag));
  }
  return values;
}

std::string DataRules() {
  std::string rules = "Rules of the data models:\n";
  for (const auto& entry : RegisteredModels())
    if (!entry.rules.empty()) rules += fmt::format("  {:<9} {}\n", entry.name, entry.rules);
  return rules + "A file that breaks a rule gets a message naming the file and line, and no files.";
}

}  // namespace korvalin::tables
