#include "korvalin/tables/commands/MakeRecord.h"

#include "common/InputFileDigest.h"
#include "common/SetRecordOfRun.h"

namespace korvalin::tables {

std::variant<SetRecord, std::string> RecordOfMake(const MadeModel& model) {
  SetRecord record = RecordOfThisRun();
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
