/*
 * Registers `export klems`, which writes a table set as a Klems Full XML BSDF file, the set read
 * from a --tables directory or built from a model chosen as for tables make. AddExportCommand
 * parses into a shared ExportOptions, and its callback runs RunExport once parsing is done.
 * RunExport checks the transmission and the output path first, then gets the tables, turns them
 * into the matrix with ExportKlems, renders the XML and writes it. Its exit code reaches the
 * caller through the `status` reference.
 */
#include "korvalin/export/ExportCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "storage/FileReplacement.h"
#include "common/TableSetRead.h"
#include "common/ToolLimits.h"
#include "korvalin/bsdfxml/KlemsXmlWriting.h"
#include "korvalin/cli/PathChecks.h"
#include "korvalin/export/KlemsExport.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace {

using namespace korvalin;

// The model `--from-fit FILE` names when no --model is given.
constexpr char FittedModel[] = "fitted";

// Filled in by the CLI parse; the strings hold the raw option values, and `beyondGrid` starts at
// "refuse", so Refused is the default.
struct ExportOptions {
  tables::ModelChoice choice;
  std::string tables;
  double transmission = 0.0;
  std::string out;
  std::string beyondGrid = "refuse";
  bool replace = false;
};

// The 35 tables to export: read from --tables, or built from the model.
ToolResult<std::vector<ScatterTable>> TablesToExport(ExportOptions& options) {
  // A bare --from-fit counts as a model even with no --model, so exactly one source is required:
  // the directory or a model.
  const bool modelGiven = !options.choice.model.empty() || options.choice.Given("--from-fit");
  if (!options.tables.empty() && modelGiven)
    return ToolError{"give --tables DIR or a model (--model ..., --from-fit FILE), not both"};
  if (options.tables.empty() && !modelGiven)
    return ToolError{"give the set to export: --tables DIR, or a model as for tables make"};
  if (!options.tables.empty()) return ReadTableSet(options.tables);
  // Writes into the options themselves, which is why they are passed non-const: ModelName later
  // names the file's material "fitted ..." from this.
  if (options.choice.model.empty()) options.choice.model = FittedModel;
  const ToolResult<tables::BuiltModel> made = tables::ModelOfChoice(options.choice);
  if (!made) return ToolError{made.error()};
  // Notes and warnings go to stderr, so stdout carries only the final "wrote" line.
  for (const auto& note : made->notes) fmt::print(stderr, "note: {}\n", note);
  for (const auto& warning : made->warnings) fmt::print(stderr, "warning: {}\n", warning);
  for (const auto& warning : made->carriedWarnings) fmt::print(stderr, "warning: {}\n", warning);
  // The model is sampled into LeastLoss table entries on every machine core.
  tables::TableSetBuild build =
      tables::BuildScatterTableSet(*made->model, tables::TableEntries::LeastLoss, MachineCores());
  // Any build error fails the whole export; all of them are reported in one message, joined by ";
  // ".
  if (!build.errors.empty()) return ToolError{fmt::format("{}", fmt::join(build.errors, "; "))};
  return std::move(build.tables);
}

// The model and its options in one line, "gaussian --fwhm 20", for the file's material name.
std::string ModelName(const tables::ModelChoice& choice) {
  // Options with an empty value are left out, so `gaussian` with `--fwhm 20` and nothing else set
  // gives "gaussian --fwhm 20".
  std::string name = choice.model;
  for (const auto& [option, value] : tables::OptionValues(choice))
    if (!value.empty()) name += " " + option->flag + " " + value;
  return name;
}

int RunExport(ExportOptions& options) {
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too: 0 and
  // 1.5 are refused, 1 is accepted.
  if (!(options.transmission > 0.0 && options.transmission <= 1.0)) {
    fmt::print(stderr,
               "korvalin export klems: --transmission must be above 0 and at most 1 (the host's "
               "\"Transmission\"), not {}\n",
               options.transmission);
    return ExitBadInput;
  }
  std::error_code error;
  // Checked before any tables are built, so a clash costs no work; if the check itself fails,
  // `exists` returns false and the run goes on.
  if (!options.replace && std::filesystem::exists(options.out, error)) {
    fmt::print(stderr,
               "korvalin export klems: {} exists; give --replace to replace it, or another --out\n",
               options.out);
    return ExitBadInput;
  }
  const ToolResult<std::vector<ScatterTable>> tables = TablesToExport(options);
  if (!tables) {
    fmt::print(stderr, "korvalin export klems: {}\n", tables.error());
    return ExitBadInput;
  }
  // Every value other than "extend" means Refused; the IsMember check at parse time allows only
  // the two.
  const exporting::KlemsExport exported = exporting::ExportKlems(
      *tables, options.transmission,
      options.beyondGrid == "extend" ? exporting::BeyondGrid::Extended
                                     : exporting::BeyondGrid::Refused,
      MachineCores());
  // The material is named after the directory when the tables were read, otherwise after the model
  // and its options.
  const std::string name = options.tables.empty() ? ModelName(options.choice) : options.tables;
  const std::string text = bsdfxml::KlemsXmlText(exported.matrix, name, exported.comments);
  const ToolResult<FileWritten> written = WriteFileReplacing(options.out, text);
  if (!written) {
    fmt::print(stderr, "korvalin export klems: {}: cannot write: {}\n", options.out,
               written.error());
    return ExitBadInput;
  }
  fmt::print("wrote a Klems Full matrix (Transmission Front, Visible, T = {}) to {}{}\n",
             options.transmission, options.out, ReplacedNote(*written));
  return ExitSuccess;
}

}  // namespace

void AddExportCommand(CLI::App& app, int& status) {
  auto* exportCommand =
      app.add_subcommand("export", "Write a table set in another format");
  // A bare `export` with no format is a parse error: exactly one subcommand must follow.
  exportCommand->require_subcommand(1);
  auto* klems = exportCommand->add_subcommand(
      "klems", "A table set, or a model as for tables make, as a Klems Full XML BSDF file");
  // Shared so the options outlive this function: the callback keeps its own copy of the pointer
  // until the app runs it.
  auto options = std::make_shared<ExportOptions>();
  klems->add_option("--tables", options->tables, "directory holding the set's QVX/");
  tables::AddModelOptions(*klems, options->choice, false);
  klems->add_option("--transmission", options->transmission,
                    "the host's \"Transmission\" T: the columns hold T P(o|i) / Lambda_o")
      ->required();
  klems->add_option("--out", options->out, "the XML file to write")
      ->required()
      ->check(cli::NewFileCheck());
  klems->add_flag("--replace", options->replace,
                  "replace the --out file if it exists; it stays whole until the new one is");
  // Not --extend: the measured model, whose options this command takes, has one.
  klems->add_option("--beyond-grid", options->beyondGrid,
                    "incidences of 25 degrees and more, beyond the grid: refuse (the library "
                    "refuses the ray; their columns hold 0) or extend (the draws at 20 degrees)")
      ->check(CLI::IsMember({"refuse", "extend"}))
      ->capture_default_str();
  // Runs only after a successful parse; `status` is captured by reference, so the caller's int
  // must outlive the parse.
  klems->callback([klems, options, &status] {
    tables::NoteGivenOptions(*klems, options->choice);
    status = RunExport(*options);
  });
}
