/*
 * Gathers what make knows of the model and turns it into a SetRecord. MadeModelOfChoice lists each
 * option with its value in effect and picks out the input files given. RecordOfMake starts from
 * this run's record, copies the model's fields, and adds one recorded entry per input file.
 */
#include "korvalin/tables/commands/MakeRecord.h"

#include "storage/InputFileDigest.h"
#include "storage/SetRecordOfRun.h"

namespace korvalin::tables {

MadeModel MadeModelOfChoice(const ModelChoice& choice) {
  MadeModel model{choice.model, {}, {}, {}, {}, {}};
  for (const auto& [option, value] : OptionValues(choice)) {
    model.options.push_back({option->flag, value});
    // An input-file option with an empty value names no file and gets no digest.
    if (option->kind == OptionKind::InputFile && !value.empty())
      model.inputFiles.push_back({option->flag, value});
  }
  return model;
}

ToolResult<SetRecord> RecordOfMake(const MadeModel& model) {
  SetRecord record = RecordOfThisRun();
  record.entries = model.entries;
  record.fidelity = model.fidelity;
  record.model = model.name;
  record.options = model.options;
  record.facts = model.facts;
  for (const auto& [option, path] : model.inputFiles) {
    ToolResult<RecordedInput> input = RecordInputFile(option, path);
    // The first input file that cannot be recorded fails the whole record.
    if (!input) return ToolError{input.error()};
    record.inputs.push_back(std::move(input).value());
  }
  return record;
}

}  // namespace korvalin::tables
