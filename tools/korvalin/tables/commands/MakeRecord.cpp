#include "korvalin/tables/commands/MakeRecord.h"

#include "common/InputFileDigest.h"
#include "common/SetRecordOfRun.h"

namespace korvalin::tables {

MadeModel MadeModelOfChoice(const ModelChoice& choice) {
  MadeModel model{choice.model, {}, {}, {}};
  for (const auto& [option, value] : OptionValues(choice)) {
    model.options.push_back({option->flag, value});
    if (option->kind == OptionKind::InputFile && !value.empty())
      model.inputFiles.push_back({option->flag, value});
  }
  return model;
}

std::variant<SetRecord, std::string> RecordOfMake(const MadeModel& model) {
  SetRecord record = RecordOfThisRun();
  record.entries = model.entries;
  record.model = model.name;
  record.options = model.options;
  for (const auto& [option, path] : model.inputFiles) {
    auto input = RecordInputFile(option, path);
    if (const auto* message = std::get_if<std::string>(&input)) return *message;
    record.inputs.push_back(std::get<RecordedInput>(input));
  }
  return record;
}

}  // namespace korvalin::tables
