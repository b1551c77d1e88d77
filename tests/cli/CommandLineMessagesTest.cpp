// Mistakes on the command line: each gets one line on stderr, after the name
// of the command, saying what is wrong and what to do, and exit status 1;
// nothing is run and nothing is written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "storage/CommandLine.h"
#include "common/PicturePaths.h"
#include "storage/TableSetFiles.h"
#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

class CommandLineMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTableSet(Path("set"), UniformTableSet(FixedAngleTable(10.0)));
    fs::create_directory(Path("empty"));
    // A gaussian profile of FWHM 20 degrees, for fits that converge.
    std::ofstream profile(Path("profile.csv"));
    profile << "angle,intensity\n";
    for (int angle = -40; angle <= 40; angle += 5)
      profile << angle << "," << std::exp(-4.0 * std::log(2.0) * angle * angle / 400.0) << "\n";
  }

  std::string Path(const std::string& name) const { return directory_.path() + "/" + name; }

  // `text` with {d} for the temporary folder and {lib} for the built library.
  std::string Filled(std::string text) const {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{d}", directory_.path()},
                                     {"{lib}", BuiltModulePath()}})
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
        text.replace(at, key.size(), value);
    return text;
  }

  TemporaryDirectory directory_;
};

struct Mistake {
  const char* arguments;  // shell words, with {d} and {lib}
  const char* message;    // the whole of stderr, less its newline
};

TEST_F(CommandLineMessages, EachMistakeGetsOneLineThatSaysWhatToDo) {
  const Mistake mistakes[] = {
      {"tabels", "korvalin: tabels is not a command; did you mean `tables`?"},
      {"tables mkae --model gaussian",
       "korvalin tables: mkae is not a command; did you mean `make`?"},
      {"tables make --model gaussian --fwmh 20 --out '{d}/new'",
       "korvalin tables make: --fwmh is not an option here; did you mean `--fwhm`?"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rasy 10",
       "korvalin trace: --rasy is not an option here; did you mean `--rays`?"},
      {"fit --model gaussian --csv-a '{d}/profile.csv' --nonsense",
       "korvalin fit: --nonsense is not an option here; `korvalin fit --help` lists them"},
      {"tables check '{d}/set' '{d}/set'",
       "korvalin tables check: {d}/set: an argument too many; `korvalin tables check --help` "
       "says what it takes"},
      {"tables check '{d}/nosuch'", "korvalin tables check: {d}/nosuch: no such folder"},
      {"tables check '{d}/set/QVX'",
       "korvalin tables check: {d}/set/QVX looks like the QVX folder itself: give its parent"},
      {"tables show '{d}/set/QVX/'",
       "korvalin tables show: {d}/set/QVX looks like the QVX folder itself: give its parent"},
      {"tables check '{d}/empty'",
       "korvalin tables check: {d}/empty holds no QVX folder: give the folder that holds QVX"},
      {"tables check '{d}/profile.csv'",
       "korvalin tables check: {d}/profile.csv is a file, not a folder: give the folder that "
       "holds QVX"},
      {"fit --model gaussian --csv-a '{d}/empty'",
       "korvalin fit: --csv-a: {d}/empty is a folder: give a file"},
      {"tables make --model profile --csv-a '{d}/none.csv' --out '{d}/new'",
       "korvalin tables make: --csv-a: {d}/none.csv: no such file"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --png '{d}/nodir/t.png'",
       "korvalin trace: --png: {d}/nodir/t.png: no such folder {d}/nodir; create it or write "
       "elsewhere"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --csv '{d}/empty'",
       "korvalin trace: --csv: {d}/empty is a folder: give a file name"},
      {"fit --model gaussian --csv-a '{d}/profile.csv' --out '{d}/nodir/fit.txt'",
       "korvalin fit: --out: {d}/nodir/fit.txt: no such folder {d}/nodir; create it or write "
       "elsewhere"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 0",
       "korvalin trace: --rays: Value 0 not in range 1 to 1000000000000"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 2e12",
       "korvalin trace: --rays: Value 2e12 not in range 1 to 1000000000000"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 1.5",
       "korvalin trace: --rays: 1.5: not a whole number (give it as 1000000, 1e6 or 1M)"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 1e-3",
       "korvalin trace: --rays: 1e-3: not a whole number (give it as 1000000, 1e6 or 1M)"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 10x",
       "korvalin trace: --rays: 10x: not a whole number (give it as 1000000, 1e6 or 1M)"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays -5",
       "korvalin trace: --rays: -5: not a whole number (give it as 1000000, 1e6 or 1M)"},
      // Inside --against, the same words as on the command line itself.
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --against '--model gaussian --fwmh "
       "20'",
       "korvalin trace: --against \"--model gaussian --fwmh 20\": --fwmh is not an option here; "
       "did you mean `--fwhm`?"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --against '--modle gaussian'",
       "korvalin trace: --against \"--modle gaussian\": --modle is not an option here; did you "
       "mean `--model`?"},
      {"trace --lib '{lib}' --tables '{d}/set' --incidence 0 --against '--model gaussian 20'",
       "korvalin trace: --against \"--model gaussian 20\": 20: an argument too many; `korvalin "
       "tables make --help` says what it takes"},
      // A limit with nothing to judge.
      {"tables make --model gaussian --fwhm 20 --out '{d}/new' --max-tv 0.1",
       "korvalin tables make: --max-tv judges the set's fidelity: give --fidelity"},
      {"tables show '{d}/set' --max-rms 5",
       "korvalin tables show: --max-rms judges a comparison: give --compare"},
  };
  for (const Mistake& mistake : mistakes) {
    const std::string arguments = Filled(mistake.arguments);
    const CommandRun run = RunKorvalinShell(arguments);
    EXPECT_EQ(run.exitStatus, 1) << arguments;
    EXPECT_EQ(run.err, Filled(mistake.message) + "\n") << arguments;
    EXPECT_EQ(run.out, "") << arguments;
  }
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_FALSE(fs::exists(Path("nodir")));
}

// A command that needs a command after it names them.
TEST_F(CommandLineMessages, AMissingCommandGetsTheCommandsToChooseFrom) {
  for (const auto& [arguments, start] :
       {std::pair<std::string, std::string>{"", "korvalin: give a command: tables, trace, "},
        {"tables", "korvalin tables: give a command: make, check, show"}}) {
    const CommandRun run = RunKorvalinShell(arguments);
    EXPECT_EQ(run.exitStatus, 1) << arguments;
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << arguments << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// The set's folder may end in a separator for every command that reads a set:
// it is the same folder, and the library is given it without the separator.
TEST_F(CommandLineMessages, ASetFolderEndingInASeparatorIsTheSameFolder) {
  const CommandRun check = RunKorvalinShell(Filled("tables check '{d}/set/'"));
  EXPECT_EQ(check.exitStatus, 0) << check.Output();
  EXPECT_NE(check.out.find(Filled("{d}/set: 0 errors, 0 warnings\npassed: the set is sound\n")),
            std::string::npos)
      << check.out;
  const CommandRun trace = RunKorvalinShell(
      Filled("trace --lib '{lib}' --tables '{d}/set//' --incidence 0 --rays 1000"));
  EXPECT_EQ(trace.exitStatus, 0) << trace.Output();
  EXPECT_NE(trace.out.find(Filled("tables    {d}/set\n")), std::string::npos) << trace.out;
}

// The old spellings of renamed options keep working: make --out (now
// --tables), trace --csv (now --histograms), fit --force (now --replace).
TEST_F(CommandLineMessages, OldSpellingsOfRenamedOptionsStillWork) {
  const CommandRun make =
      RunKorvalinShell(Filled("tables make --model gaussian --fwhm 20 --out '{d}/made'"));
  EXPECT_EQ(make.exitStatus, 0) << make.Output();
  EXPECT_TRUE(fs::exists(*TableFilePath(Path("made"), 507)));

  const CommandRun trace = RunKorvalinShell(
      Filled("trace --lib '{lib}' --tables '{d}/set' --incidence 0 --rays 1000 --csv '{d}/h.csv'"));
  EXPECT_EQ(trace.exitStatus, 0) << trace.Output();
  EXPECT_TRUE(fs::exists(Path("h.csv")));

  std::ofstream(Path("fit.txt")) << "an older fit\n";
  const std::string fit = "fit --model gaussian --csv-a '{d}/profile.csv' --out '{d}/fit.txt'";
  const CommandRun refused = RunKorvalinShell(Filled(fit));
  EXPECT_EQ(refused.exitStatus, 1) << refused.Output();
  EXPECT_NE(refused.err.find("give --replace to replace it"), std::string::npos) << refused.err;
  const CommandRun forced = RunKorvalinShell(Filled(fit + " --force"));
  EXPECT_EQ(forced.exitStatus, 0) << forced.Output();
  const std::string written = FileContent(Path("fit.txt"));
  EXPECT_NE(written.find("\nmodel gaussian\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("an older fit"), std::string::npos) << written;
}

// One --png FILE names every picture of a command: "-WHICH" goes before a
// .png extension (in any case) and the extension is added when FILE has none.
TEST(PicturePaths, WhichGoesBeforeThePngExtension) {
  const struct {
    const char* png;
    const char* which;
    const char* path;
  } cases[] = {
      {"fit.png", "10-0", "fit-10-0.png"},
      {"fit", "10-0", "fit-10-0.png"},
      {"pictures/node.PNG", "101", "pictures/node-101.PNG"},
      {"v1.2/fit", "5-0", "v1.2/fit-5-0.png"},
      {"pictures/.png", "101", "pictures/.png-101.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(PicturePathOf(c.png, c.which), c.path) << c.png;
}

// A set's record names the program by its file name: the folder it ran from
// belongs to the machine (a build folder, a Wine drive), not to the command.
TEST(CommandLineOfARecord, NamesTheProgramByItsFileName) {
  const struct {
    const char* line;
    const char* recorded;
  } cases[] = {
      {"/work/build/tools/korvalin/korvalin tables make --tables set",
       "korvalin tables make --tables set"},
      {"\"C:\\Program Files\\korvalin\\korvalin.exe\" tables check x",
       "korvalin.exe tables check x"},
      {"Z:\\build\\tools\\korvalin\\korvalin.exe tables make", "korvalin.exe tables make"},
      {"\"/my tools/kor valin\" trace", "\"kor valin\" trace"},
      {"korvalin", "korvalin"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithProgramFileName(c.line), c.recorded) << c.line;
}

// Counts read as English: one of a thing is singular.
TEST_F(CommandLineMessages, CheckCountsOneErrorAndOneWarningInTheSingular) {
  fs::resize_file(*TableFilePath(Path("set"), 101), TableFileBytes - 1);
  fs::resize_file(*TableFilePath(Path("set"), 106), TableFileBytes + 10);
  const CommandRun run = RunKorvalinShell(Filled("tables check '{d}/set'"));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.out.find(Filled("{d}/set: 1 error, 1 warning\nREFUSED: the library refuses this set\n")),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace korvalin::testing
