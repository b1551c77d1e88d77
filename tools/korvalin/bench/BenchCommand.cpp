/*
 * Adds the `bench` subcommand, which times a scattering library's calls and prints per-call and
 * scaling figures as text or as one JSON document. The CLI callback fills BenchOptions and hands
 * them to RunBench. RunBench chooses the table set: a --tables folder, checked the way the library
 * would read it, or a mix set written into a scratch folder that it holds until timing ends.
 * TimeLibrary opens the library and makes one call to confirm the set loads. It then times the
 * rounds, summarizes and prints them, and closes the library on every path after a successful
 * open.
 */
#include "korvalin/bench/BenchCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <memory>
#include <system_error>
#include <variant>

#include "ScatterLibrary.h"
#include "common/ToolLimits.h"
#include "storage/TableSetFiles.h"
#include "base/ScatterConstants.h"
#include "korvalin/bench/BenchRounds.h"
#include "common/Progress.h"
#include "korvalin/cli/JsonOutput.h"
#include "korvalin/cli/QuietFlag.h"
#include "korvalin/bench/ScatterMix.h"
#include "korvalin/bench/ScratchDirectory.h"
#include "common/HostCall.h"
#include "common/SetFolderArgument.h"
#include "common/TableSetRead.h"

namespace korvalin::bench {
namespace {

// These defaults apply when an option is not given; the CLI::Range checks in AddBenchCommand keep
// given values within the Min and Max bounds.
constexpr int DefaultThreads = 8;
constexpr int DefaultRounds = 15;
constexpr int MinRounds = 3;
constexpr int MaxRounds = 1000;
// About a tenth of a second per pass: short enough that the machine changes
// little within a round, long enough to dwarf the clock's resolution.
constexpr long DefaultCalls = 1L << 19;
constexpr long MinCalls = 1000;
// This caps one pass at 1,073,741,824 calls; the default of 1L << 19 is 524,288.
constexpr long MaxCalls = 1L << 30;
constexpr char ScratchPrefix[] = "korvalin-bench-";

struct BenchOptions {
  std::string library;
  bool ownTables = false;  // --tables given; otherwise the mix table set in a scratch folder
  std::string tables;
  // Starts at the defaults; --threads, --rounds and --calls write straight into these fields.
  BenchSettings settings{DefaultThreads, DefaultRounds, DefaultCalls};
  bool json = false;
};

// What the figures were measured on: the library and the table set, as the text's first lines say.
struct BenchSubject {
  std::string library;
  std::string tables;
  bool mix = false;  // the mix's own set, in a temporary folder
};

void ReportError(const std::string& message) {
  fmt::print(stderr, "korvalin bench: {}\n", message);
}

// The folder of this table set as the library is given it, or why the library cannot take it.
ToolResult<std::string> CheckOwnTableSet(const std::string& argument) {
  // An empty argument is refused before SetFolderArgument sees it, with a message that says what
  // to give.
  if (argument.empty()) return ToolError{"--tables is empty: give the folder that holds QVX"};
  ToolResult<std::string> folder = SetFolderArgument(argument);
  if (!folder) return folder;
  // The tables are read only so that every error that would make the library refuse the set is
  // reported; they are then dropped, and only the folder is returned.
  const auto tables = ReadTableSet(*folder);
  if (!tables) return ToolError{tables.error()};
  return folder;
}

// One call at normal incidence: the call that loads the table set.
bool LibraryLoadsTableSet(const ScatterLibrary& library, const std::string& directory) {
  std::vector<double> data = trace::MakeHostDataArray({directory, 1.0, Direction{0.0, 0.0, 1.0}});
  trace::SetRay(data.data(), Direction{0.0, 0.0, 1.0}, 1);
  // Any status other than ResultSuccess counts as not loaded, so a refusal and any other failure
  // read alike.
  return library.scatter(data.data()) == ResultSuccess;
}

// For example, 1 gives "1 thread" and 8 gives "8 threads".
std::string PluralThreads(int threads) {
  return fmt::format("{} thread{}", threads, threads == 1 ? "" : "s");
}

void PrintFigures(const BenchFigures& figures, const BenchSettings& settings) {
  fmt::print(
      "{:<8} {:7.1f} ns per call   floor {:6.1f} ns   {:.2f} x floor   "
      "(median of {} rounds of {} calls)\n",
      "mix", figures.mix, figures.floor, figures.mixOverFloor, settings.rounds, settings.calls);
  fmt::print("{:<8} {:7.1f} ns per call   (incidence {:g} deg)\n", "normal", figures.normal,
             NormalIncidence.theta);
  fmt::print("{:<8} {:7.1f} ns per call   (incidence {:g} deg at azimuth {:g} deg)\n", "oblique",
             figures.oblique, ObliqueIncidence.theta, ObliqueIncidence.phi);
  const std::string threads = PluralThreads(settings.threads);
  fmt::print(
      "mix on {}: {:.2f} of linear   floor on {}: {:.2f} of linear   "
      "(median of {} rounds of {} calls per thread)\n",
      threads, figures.mixEfficiency, threads, figures.floorEfficiency, settings.rounds,
      settings.calls);
}

// The figures and what they were measured on, as one JSON document.
cli::Json FiguresJson(const BenchFigures& figures, const BenchSettings& settings,
                      const BenchSubject& subject) {
  // Unlike the text, the JSON itself names the library, the folder and whether it holds the mix,
  // because RunBench skips its own leading lines under --json.
  return {
      {"library", subject.library},
      {"tables", {{"folder", subject.tables}, {"mix", subject.mix}}},
      {"threads", settings.threads},
      {"rounds", settings.rounds},
      {"calls", settings.calls},
      {"ns_per_call",
       {{"mix", figures.mix},
        {"floor", figures.floor},
        {"normal", figures.normal},
        {"oblique", figures.oblique}}},
      {"mix_over_floor", figures.mixOverFloor},
      {"normal_incidence_deg", NormalIncidence.theta},
      {"oblique_incidence_deg", {ObliqueIncidence.theta, ObliqueIncidence.phi}},
      {"share_of_linear", {{"mix", figures.mixEfficiency}, {"floor", figures.floorEfficiency}}}};
}

// Loads the library, checks that it takes the table set, times it and prints the figures.
int TimeLibrary(const BenchOptions& options, const BenchSubject& subject) {
  // The folder as the library is given it: either the checked --tables folder or the scratch
  // folder.
  const std::string& directory = subject.tables;
  auto opened = OpenScatterLibrary(options.library);
  // On a message nothing was opened, so there is nothing to close before returning.
  if (const auto* message = std::get_if<std::string>(&opened)) {
    ReportError(*message);
    return ExitBadInput;
  }
  ScatterLibrary& library = std::get<ScatterLibrary>(opened);
  // Stays 0 unless a step fails. A failed close also sets ExitBadInput, so printed figures can
  // come with a nonzero exit.
  int status = 0;
  // The first call is the one that loads the set, so if it fails, timing is skipped.
  if (!LibraryLoadsTableSet(library, directory)) {
    ReportError(directory + ": the library refused its first call: it did not load this table set");
    status = ExitBadInput;
  } else {
    try {
      // The lambda scopes the ticker, so it is destroyed when the lambda returns, before the
      // figures are printed.
      const std::vector<RoundTimes> rounds = [&] {
        const ProgressTicker ticker(
            fmt::format("korvalin bench: timing {} rounds", options.settings.rounds));
        return TimeScatterRounds(library.scatter, directory, options.settings);
      }();
      const BenchFigures figures = SummarizeRounds(rounds);
      if (options.json)
        cli::PrintJson(FiguresJson(figures, options.settings, subject));
      else
        PrintFigures(figures, options.settings);
    } catch (const std::system_error& error) {  // from starting a thread
      ReportError(fmt::format("cannot start {}: {}", PluralThreads(options.settings.threads),
                              error.what()));
      status = ExitBadInput;
    }
  }
  // Runs after both branches, so a refused first call or a thread failure still closes the
  // library.
  if (const auto failure = CloseScatterLibrary(library)) {
    ReportError(*failure);
    status = ExitBadInput;
  }
  return status;
}

int RunBench(const BenchOptions& options) {
  // With --json these text lines are left out, so standard output holds only the JSON document.
  if (!options.json) fmt::print("library: {}\n", options.library);
  if (options.ownTables) {
    const ToolResult<std::string> folder = CheckOwnTableSet(options.tables);
    if (!folder) {
      ReportError(folder.error());
      return ExitBadInput;
    }
    if (!options.json) fmt::print("table set: {}, timed with the mix's incidences\n", *folder);
    // The subject's mix flag is false here, even though the incidences still come from the mix.
    return TimeLibrary(options, {options.library, *folder, false});
  }
  const ToolResult<ScratchDirectory> scratch = ScratchDirectory::Create(ScratchPrefix);
  if (!scratch) {
    ReportError(scratch.error());
    return ExitBadInput;
  }
  const std::string& directory = scratch->path();
  // The scratch path depends on the system's temporary folder, so it is checked against the
  // library's text limit before anything is written into it.
  if (const ToolStatus text = CheckTableDirectoryText(directory); !text) {
    ReportError(text.error() + " (the temporary folder's path is too long; give --tables)");
    return ExitBadInput;
  }
  if (const ToolStatus written = WriteMixTableSet(directory); !written) {
    ReportError(written.error());
    return ExitBadInput;
  }
  if (!options.json)
    fmt::print("table set: mix ({} tables reaching {:g} deg), written to {}\n", TableCount,
               MixPolarReach, directory);
  // scratch stays in scope through TimeLibrary, so the written set exists for the whole run.
  return TimeLibrary(options, {options.library, directory, true});
}

}  // namespace
}  // namespace korvalin::bench

void AddBenchCommand(CLI::App& app, int& status) {
  using namespace korvalin::bench;
  // A shared_ptr keeps the options alive for the callback, which runs after this function returns;
  // the option bindings point into the same object.
  auto options = std::make_shared<BenchOptions>();
  auto* bench = app.add_subcommand("bench",
                                   "Time the scattering library on the host's mix of incidences, "
                                   "beside the math it cannot avoid");
  bench->add_option("--lib", options->library, "The library to load (Korvalin_48207.so)")
      ->required();
  // The option handle is kept so the callback can tell whether --tables was given at all, since an
  // empty value is also possible and is refused later in CheckOwnTableSet.
  auto* tables = bench->add_option(
      "--tables", options->tables,
      "Time with this table set (default: the mix's own, written to a temporary folder)");
  bench->add_option("--threads", options->settings.threads, "Threads of the scaling passes")
      ->check(CLI::Range(1, korvalin::MaxThreads))
      ->capture_default_str();
  bench->add_option("--rounds", options->settings.rounds, "Rounds; every figure is their median")
      ->check(CLI::Range(MinRounds, MaxRounds))
      ->capture_default_str();
  bench
      ->add_option("--calls", options->settings.calls,
                   "Calls per pass (per thread on several threads)")
      ->check(CLI::Range(MinCalls, MaxCalls))
      ->capture_default_str();
  korvalin::cli::AddJsonFlag(*bench, options->json);
  korvalin::cli::AddQuietFlag(*bench);
  // status is captured by reference, so the caller's int must outlive parsing; the subcommand's
  // exit status is written there.
  bench->callback([options, tables, &status] {
    // count() is read here, after parsing, when it reflects the command line.
    options->ownTables = tables->count() > 0;
    status = RunBench(*options);
  });
}
