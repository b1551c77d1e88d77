/*
 * Registers `korvalin trace` and runs it. CLI11 fills a shared TraceOptions, and the subcommand's
 * callback passes a copy to RunTrace. RunTrace checks its inputs in a fixed order: table folder,
 * incidences, library, the tables as the library loads them, limits that need --against, and the
 * target model. It then traces every incidence, writes the picture and CSV, and prints either the
 * text report or one JSON document. Every unusable input is reported on stderr and ends the run
 * with ExitBadInput; otherwise the verdict supplies the exit status.
 */
#include "korvalin/trace/TraceCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <variant>

#include "ScatterLibrary.h"
#include "korvalin/cli/CommandLineMistakes.h"
#include "korvalin/cli/CountArgument.h"
#include "korvalin/cli/OptionAliases.h"
#include "korvalin/cli/PathChecks.h"
#include "korvalin/cli/QuietFlag.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/IncidenceTrace.h"
#include "common/Progress.h"
#include "korvalin/cli/JsonOutput.h"
#include "korvalin/trace/TraceJson.h"
#include "korvalin/trace/TraceVerdict.h"
#include "common/ToolLimits.h"
#include "common/SetFolderArgument.h"
#include "common/TableSetRead.h"
#include "korvalin/trace/TraceCsv.h"
#include "korvalin/trace/TracePicture.h"
#include "korvalin/tables/commands/TargetAgainstRecord.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/trace/TraceReport.h"

namespace korvalin::trace {
namespace {

// The rays are tallied as they come, so memory does not limit them; a million
// million rays take days.
constexpr std::uint64_t MaxRays = 1000000000000;
// Rays traced again on one thread to compare with the run on all threads.
constexpr std::uint64_t DefaultCheckedRays = 10000000;

// The initial values here are the defaults that capture_default_str shows in the help.
struct TraceOptions {
  std::string library;
  std::string tables;
  std::vector<std::string> incidences;
  std::uint64_t rays = 1000000;
  std::uint64_t checkedRays = DefaultCheckedRays;
  int threads = MachineCores();
  std::uint64_t seed = 1;
  double transmission = 1.0;
  std::string normal = "+z";
  std::string png;
  std::string csv;
  // Parsed only by TargetOf, with the same option set `tables make` uses.
  std::string against;  // the target's options as for tables make, or empty
  TargetLimits targetLimits;
  bool json = false;
};

void ReportError(const std::string& message) {
  fmt::print(stderr, "korvalin trace: {}\n", message);
}

// A whole text read as a finite number, or nothing.
std::optional<double> ParseNumber(const std::string& text) {
  // The whole text must be consumed and the value finite: "1e3" gives 1000, while "45x", "inf" and
  // "" give nothing.
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "THETA" or "THETA,PHI" in degrees; PHI is 0 when left out.
std::optional<Incidence> ParseIncidence(const std::string& text) {
  // Without a comma, substr(0, npos) takes the whole text and phi is 0. "30,45" gives {30, 45},
  // but "30," and "30,45,1" fail because their phi part is not a number.
  const std::size_t comma = text.find(',');
  const auto theta = ParseNumber(text.substr(0, comma));
  const auto phi =
      comma == std::string::npos ? std::optional<double>(0.0) : ParseNumber(text.substr(comma + 1));
  if (!theta || !phi) return std::nullopt;
  return Incidence{*theta, *phi};
}

Direction NormalOf(const std::string& option) {
  // Only "+z" and "-z" get past the IsMember check on --normal, so anything not "-z" is +z.
  return option == "-z" ? Direction{0.0, 0.0, -1.0} : Direction{0.0, 0.0, 1.0};
}

// Writes the picture and the CSV file where asked; false after reporting a failure.
bool WriteOutputs(const TraceOptions& options, const std::vector<IncidenceResult>& results) {
  const std::string title =
      fmt::format("korvalin trace: {} with the tables in {}", options.library, options.tables);
  ToolStatus written = Done{};
  // The CSV is attempted only if the picture was written, so at most one failure is reported.
  if (!options.png.empty()) written = WriteTracePicture(options.png, title, results);
  if (written && !options.csv.empty()) written = WriteTraceCsv(options.csv, results);
  if (!written) ReportError(written.error());
  return written.ok();
}

// One incidence traced with a progress bar that is wiped before the report.
IncidenceResult TraceWithProgress(const TraceSettings& settings,
                                  const std::vector<ScatterTable>& tables,
                                  const Incidence& incidence, std::uint64_t firstRay) {
  ProgressBar bar("incidence " + DescribeIncidence(incidence));
  return TraceIncidence(settings, tables, incidence, firstRay,
                        [&bar](std::uint64_t done, std::uint64_t total) { bar.Show(done, total); });
}

// The incidences of the options, or the message naming the first that is not one.
ToolResult<std::vector<Incidence>> ParseIncidences(const TraceOptions& options) {
  std::vector<Incidence> incidences;
  for (const std::string& text : options.incidences) {
    const auto incidence = ParseIncidence(text);
    if (!incidence)
      return ToolError{"--incidence " + text + ": expected THETA or THETA,PHI in degrees"};
    incidences.push_back(*incidence);
  }
  return incidences;
}

// Traces and reports every incidence in turn, the rays of each continuing the
// sequence of seeds of the one before.
std::vector<IncidenceResult> TraceAll(const TraceSettings& settings,
                                      const std::vector<ScatterTable>& tables,
                                      const std::vector<Incidence>& incidences, bool report) {
  std::vector<IncidenceResult> results;
  for (std::size_t i = 0; i < incidences.size(); ++i) {
    // The rays of incidence i start at i * rays: with 1000000 rays, the third incidence uses rays
    // 2000000 to 2999999, so no two incidences share a seed.
    results.push_back(TraceWithProgress(settings, tables, incidences[i], i * settings.rays));
    // In JSON mode nothing is printed per incidence, so stdout holds only the JSON document.
    if (!report) continue;
    PrintIncidenceReport(results.back());
    // Flushed so each report shows before the next incidence's long trace begins.
    std::fflush(stdout);
  }
  return results;
}

// The target of --against: its options read as `tables make` reads them, then
// the model they describe; or the message that says what is wrong.
ToolResult<tables::BuiltModel> TargetOf(const TraceOptions& options, tables::ModelChoice& choice) {
  // Checked before parsing, so a bad normal is reported even when the target's options are also
  // wrong.
  if (options.normal != "+z")
    return ToolError{"--against measures against a target on a surface whose normal is +z"};
  CLI::App parser{"the target of --against", "korvalin tables make"};
  tables::AddModelOptions(parser, choice);
  try {
    // The false tells CLI11 that the string carries no program name before the options.
    parser.parse(options.against, false);
  } catch (const CLI::ParseError& error) {
    return ToolError{fmt::format("--against \"{}\": {}", options.against,
                                 cli::ParseErrorMessage(parser, error))};
  }
  // Called after parsing so the choice records which options were actually given.
  tables::NoteGivenOptions(parser, choice);
  ToolResult<tables::BuiltModel> target = tables::ModelOfChoice(choice);
  if (!target)
    return ToolError{fmt::format("--against \"{}\": {}", options.against, target.error())};
  return target;
}

// The tables the library scatters from: the set read in one snapshot, and the
// library's first call, which loads the set, made while the snapshot still
// holds the set's folder. Where a make replaced the set by then, the library
// may hold the new set, and the trace stops rather than measure the library
// against tables it may not have.
ToolResult<LoadableTableSet> TablesTheLibraryLoads(UserScatterDefinitionFunction scatter,
                                                   const SurfaceSettings& surface) {
  // A single scatter call on a ray along +z, made inside the snapshot so the library loads the set
  // that was read.
  return ReadTableSetAround(surface.tableDirectory, [&] {
    std::vector<double> data = MakeHostDataArray(surface);
    SetRay(data.data(), Direction{0.0, 0.0, 1.0}, 1);
    scatter(data.data());
  });
}

// Takes the options by value because the tables folder is rewritten below.
int RunTrace(TraceOptions options) {
  const ToolResult<std::string> folder = SetFolderArgument(options.tables);
  if (!folder) {
    ReportError(folder.error());
    return ExitBadInput;
  }
  // From here on the resolved folder is what the library, the header and the picture title see.
  options.tables = *folder;
  const auto incidences = ParseIncidences(options);
  if (!incidences) {
    ReportError(incidences.error());
    return ExitBadInput;
  }
  const auto library = OpenScatterLibrary(options.library);
  // The variant holds either a message or a library; after this return only the library remains.
  if (const auto* message = std::get_if<std::string>(&library)) {
    ReportError(*message);
    return ExitBadInput;
  }
  const ScatterLibrary& scatterLibrary = std::get<ScatterLibrary>(library);
  const auto tables = TablesTheLibraryLoads(
      scatterLibrary.scatter, {options.tables, options.transmission, NormalOf(options.normal)});
  if (!tables) {
    ReportError(tables.error());
    return ExitBadInput;
  }
  // Checked only after the library and tables have loaded, so problems with those are reported
  // first.
  if (options.against.empty() &&
      (options.targetLimits.totalVariation || options.targetLimits.strayLight)) {
    ReportError(
        "--max-tv and --max-stray limit the rays' figures against a target: give --against");
    return ExitBadInput;
  }
  tables::ModelChoice targetChoice;
  // Without --against, a default BuiltModel is used and TargetOf is never called.
  const ToolResult<tables::BuiltModel> target =
      options.against.empty() ? tables::BuiltModel{} : TargetOf(options, targetChoice);
  if (!target) {
    ReportError(target.error());
    return ExitBadInput;
  }
  const std::vector<std::string> contradictions =
      options.against.empty() ? std::vector<std::string>{}
                              : tables::TargetContradictions(targetChoice, tables->record);
  const std::string contradiction = tables::ContradictionNote(contradictions, tables->record);
  if (!contradiction.empty()) fmt::print(stderr, "note: {}\n", contradiction);

  // The per-incidence significance depends on how many incidences are tested together.
  const int incidenceCount = static_cast<int>(incidences->size());
  const TraceSettings settings{scatterLibrary.scatter,
                               target->model.get(),
                               {options.tables, options.transmission, NormalOf(options.normal)},
                               options.rays,
                               options.seed,
                               options.threads,
                               options.checkedRays,
                               PerIncidenceSignificance(incidenceCount)};
  const TraceHeader header{options.library,
                           ParameterCaption(scatterLibrary.paramNames, TransmissionParameterNumber),
                           options.tables,
                           options.normal,
                           options.transmission,
                           options.rays,
                           options.seed,
                           incidenceCount,
                           settings.significance};
  if (!options.json) PrintTraceHeader(header);
  std::vector<IncidenceResult> results;
  // Running out of memory for the per-thread histograms is reported as unusable input, with the
  // thread count named.
  try {
    results = TraceAll(settings, tables->tables, *incidences, !options.json);
  } catch (const std::bad_alloc&) {
    ReportError(fmt::format("not enough memory for the histograms of {} threads; use fewer",
                            options.threads));
    return ExitBadInput;
  }
  // The verdict is fixed before any file is written, but a write failure still returns
  // ExitBadInput even if every incidence passed.
  const Verdict verdict = TraceVerdictOf(results, options.targetLimits);
  if (!WriteOutputs(options, results)) return ExitBadInput;
  if (options.json) {
    cli::Json json = TraceJson(header, results, verdict);
    if (!options.against.empty()) {
      // The target object appears only with --against, and it carries the record's contradictions.
      json["target"] = TargetJson(verdict, options.targetLimits,
                                  TargetSummary(results, options.targetLimits));
      json["target"]["record_contradictions"] = contradictions;
    }
    cli::PrintJson(json);
  } else {
    if (!options.against.empty())
      fmt::print("\n{}\n", TargetSummary(results, options.targetLimits));
    fmt::print("\n{}\n", ClosingLine(verdict));
  }
  // 0 when every incidence fits its tables and 2 when one does not, as the command's header
  // states.
  return verdict.exitStatus();
}

}  // namespace
}  // namespace korvalin::trace

void AddTraceCommand(CLI::App& app, int& status) {
  using namespace korvalin::trace;
  // The options live in a shared_ptr that the callbacks capture, so they outlive this function.
  // `status` is captured by reference and must outlive parsing.
  auto options = std::make_shared<TraceOptions>();
  auto* trace = app.add_subcommand(
      "trace",
      "Call the scattering library as a host does and compare what it scatters with its tables");
  trace->add_option("--lib", options->library, "The library to load (Korvalin_48207.so)")
      ->required();
  trace->add_option("--tables", options->tables, "The table directory passed to the library")
      ->required();
  trace
      ->add_option(
          "--incidence", options->incidences,
          "Incidence THETA[,PHI] in degrees: polar angle from +z, azimuth from +x; repeatable")
      ->required();
  // CountValidator turns forms like "1e6" or "1M" into a count between 1 and MaxRays.
  trace->add_option("--rays", options->rays, "Rays per incidence (1000000, 1e6 or 1M)")
      ->transform(korvalin::cli::CountValidator(1, MaxRays))
      ->capture_default_str();
  trace
      ->add_option("--check-rays", options->checkedRays,
                   "Rays, from the first, traced again on one thread and compared ray by ray")
      ->transform(korvalin::cli::CountValidator(0, MaxRays))
      ->capture_default_str();
  trace->add_option("--threads", options->threads, "Threads calling the library")
      ->check(CLI::Range(1, korvalin::MaxThreads))
      ->capture_default_str();
  trace->add_option("--seed", options->seed, "Seed of the sequence of per-ray seeds")
      ->capture_default_str();
  trace->add_option("--transmission", options->transmission, "User parameter 1, sent in slot 51")
      ->check(CLI::Validator(
          [](std::string& text) {
            const auto value = ParseNumber(text);
            return value ? std::string() : "not a finite number: " + text;
          },
          "NUMBER"))
      ->capture_default_str();
  trace->add_option("--normal", options->normal, "Surface normal")
      ->check(CLI::IsMember({"+z", "-z"}))
      ->capture_default_str();
  trace->add_option("--png", options->png, "Write the picture of the trace to this PNG file")
      ->check(korvalin::cli::NewFileCheck());
  auto* histograms =
      trace->add_option("--histograms", options->csv, "Write the histograms to this CSV file")
          ->check(korvalin::cli::NewFileCheck());
  // --csv writes into the same field as --histograms and gets the same new-file check.
  korvalin::cli::AddOptionAlias(*trace, "--csv", options->csv, histograms)
      ->check(korvalin::cli::NewFileCheck());
  trace->add_option(
      "--against", options->against,
      "Also measure the rays against a target, given in one argument as for tables make "
      "(\"--model elliptical --fwhm-a 20 --fwhm-b 5\"): TV, stray light, KS and W1 of the "
      "rays beside the level of sampling alone; the surface normal must be +z");
  // add_option_function sets the optional only when the flag is given, so an absent limit stays
  // empty and JudgeTarget treats it as not given.
  trace
      ->add_option_function<double>(
          "--max-tv", [options](double value) { options->targetLimits.totalVariation = value; },
          "With --against: fail (exit 2) if the rays' TV against the target exceeds this at "
          "any incidence")
      ->check(CLI::NonNegativeNumber);
  trace
      ->add_option_function<double>(
          "--max-stray", [options](double value) { options->targetLimits.strayLight = value; },
          "With --against: fail (exit 2) if the rays' stray light exceeds this many percent at "
          "any incidence")
      ->check(CLI::NonNegativeNumber);
  korvalin::cli::AddJsonFlag(*trace, options->json);
  korvalin::cli::AddQuietFlag(*trace);
  trace->callback([options, &status] { status = RunTrace(*options); });
}
