// korvalin.exe under Wine, beside the Linux `korvalin`: the same table sets,
// each library tracing the other platform's set, the DLL traced on 8 threads,
// a DLL with a planted fault caught, pictures, the version, and the imports.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "VersionResource.h"
#include "storage/TableSetFiles.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "tables/ScatterTable.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

// Largest difference allowed between a polar entry (a double) of the Linux
// tool's table and the Windows tool's, in degrees (see MatchTheLinuxTool).
constexpr double PolarToleranceDegrees = 1e-9;
// The same for least-loss entries. They come from a fit that stops once a sweep
// moves no entry by more than 1e-7 degree, and the two platforms' mathematics
// libraries round the target differently, so the two fits may stop at points
// up to about that far apart; ten times it bounds them and is still 1e-4 of
// the 0.01-degree resolution the trace resolves.
constexpr double LeastLossPolarToleranceDegrees = 1e-6;

// The default table set of the main job: an elliptical Gaussian, 20 by 5 degrees.
const std::string DefaultModel = "--model elliptical --fwhm-a 20 --fwhm-b 5";

// Runs korvalin.exe under Wine with ARGUMENTS (shell words); output and errors together.
CommandOutput RunWindowsTool(const std::string& arguments) {
  return RunShellCommand(WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_TOOL) + " " + arguments +
                         " 2>&1");
}

ScatterTable ReadTable(const std::string& directory, int tableNumber) {
  ScatterTable table{};
  const std::string bytes = FileContent(*TableFilePath(directory, tableNumber));
  EXPECT_EQ(bytes.size(), TableFileBytes) << directory;
  std::memcpy(&table, bytes.data(), std::min(bytes.size(), sizeof table));
  return table;
}

// How two sets differ in the entries that sampling reads.
struct SetDifference {
  double largestPolar = 0.0;            // degrees, over the double entries
  int azimuthEntriesDiffering = 0;      // float entries not equal
  int azimuthEntriesBeyondOneStep = 0;  // float entries more than one float step apart
};

SetDifference CompareSets(const std::string& a, const std::string& b) {
  SetDifference difference;
  for (int row = 0; row < TableCount; ++row) {
    const ScatterTable x = ReadTable(a, TableNumberOfRow(row));
    const ScatterTable y = ReadTable(b, TableNumberOfRow(row));
    for (int j = 0; j < PolarQuantileCount; ++j)
      difference.largestPolar =
          std::max(difference.largestPolar, std::fabs(x.PolarQuantiles[j] - y.PolarQuantiles[j]));
    for (int i = 0; i < AzimuthRowCount; ++i)
      for (int c = 0; c < AzimuthQuantileCount; ++c) {
        const float u = x.AzimuthQuantiles[i][c];
        const float v = y.AzimuthQuantiles[i][c];
        difference.azimuthEntriesDiffering += u != v;
        difference.azimuthEntriesBeyondOneStep += u != v && std::nextafter(u, v) != v;
      }
  }
  return difference;
}

// Files of the two sets that differ in any byte.
int FilesThatDiffer(const std::string& a, const std::string& b) {
  int differing = 0;
  for (int row = 0; row < TableCount; ++row) {
    const int number = TableNumberOfRow(row);
    differing += FileContent(*TableFilePath(a, number)) != FileContent(*TableFilePath(b, number));
  }
  return differing;
}

int CountOccurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The traced and the predicted refusal percentages of the Windows report's
// section for `incidence` ("refused  49.96%  tables: 50.00%"), or nothing if it has none.
std::optional<std::pair<double, double>> RefusedPercentages(const std::string& report,
                                                            const std::string& incidence) {
  // A Windows program ends its lines with "\r\n".
  const std::size_t section = report.find("incidence " + incidence + "\r\n");
  if (section == std::string::npos) return std::nullopt;
  const std::size_t line = report.find("refused", section);
  if (line == std::string::npos) return std::nullopt;
  double traced = 0.0;
  double predicted = 0.0;
  if (std::sscanf(report.c_str() + line, "refused %lf%% tables: %lf%%", &traced, &predicted) != 2)
    return std::nullopt;
  return std::make_pair(traced, predicted);
}

struct ModelCase {
  std::string name;
  std::string options;
  double polarTolerance = LeastLossPolarToleranceDegrees;
};

void PrintTo(const ModelCase& model, std::ostream* out) { *out << model.name; }

class WindowsTables : public ::testing::TestWithParam<ModelCase> {};

// The same model made by both tools. The tools compute with the same formulas
// in double with no contraction, but the mathematical functions (exp, erf,
// trigonometry) of the MinGW-w64 runtime and of glibc may round their last bit
// differently. So the polar entries (doubles) must agree within the case's
// tolerance (PolarToleranceDegrees for exact quantiles,
// LeastLossPolarToleranceDegrees for fitted entries), and an azimuth entry (a float) may differ by one float
// step where the double value lies next to a rounding boundary of float;
// equal bytes are reported, not required.
TEST_P(WindowsTables, MatchTheLinuxTool) {
  const TemporaryDirectory directory;
  const std::string linuxSet = directory.path() + "/linux";
  const std::string windowsSet = directory.path() + "/windows set";
  const CommandRun linuxRun =
      RunKorvalinShell("tables make " + GetParam().options + " --out " + ShellQuote(linuxSet));
  ASSERT_EQ(linuxRun.exitStatus, 0) << linuxRun.Output();
  const CommandOutput windowsRun = RunWindowsTool("tables make " + GetParam().options + " --out " +
                                                  ShellQuote(WindowsPath(windowsSet)));
  ASSERT_EQ(windowsRun.status, 0) << windowsRun.output;

  const SetDifference difference = CompareSets(linuxSet, windowsSet);
  EXPECT_LE(difference.largestPolar, GetParam().polarTolerance);
  EXPECT_EQ(difference.azimuthEntriesBeyondOneStep, 0);
  std::cout << GetParam().name << ": " << FilesThatDiffer(linuxSet, windowsSet)
            << " of 35 files differ in any byte; largest polar difference "
            << difference.largestPolar << "°; " << difference.azimuthEntriesDiffering
            << " azimuth entries one float step apart\n";
}

INSTANTIATE_TEST_SUITE_P(
    Models, WindowsTables,
    ::testing::Values(
        ModelCase{"gaussian", "--model gaussian --fwhm 10"},
        ModelCase{"elliptical", DefaultModel},
        ModelCase{"tophat", "--model tophat --half-angle 8"},
        ModelCase{"abg", "--model abg --A 0.5 --B 0.002 --g 1.8"},
        ModelCase{"gaussian_quantiles", "--model gaussian --fwhm 10 --entries quantiles",
                  PolarToleranceDegrees},
        ModelCase{"elliptical_quantiles", DefaultModel + " --entries quantiles",
                  PolarToleranceDegrees},
        ModelCase{"tophat_quantiles", "--model tophat --half-angle 8 --entries quantiles",
                  PolarToleranceDegrees},
        ModelCase{"abg_quantiles", "--model abg --A 0.5 --B 0.002 --g 1.8 --entries quantiles",
                  PolarToleranceDegrees}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// A scan in a folder with an accent, as in C:\Users\José\...: korvalin.exe
// gets its name in the ANSI code page, reads it, and its JSON names it in
// UTF-8, as every JSON document's text is.
TEST(WindowsTool, AnAccentedNameReadsAndIsUtf8InJson) {
  const TemporaryDirectory directory;
  const std::string scan = directory.path() + "/Jos\xC3\xA9 scan.csv";  // UTF-8, as Linux names it
  fs::copy_file(std::string(KORVALIN_EXAMPLES_DIR) + "/fit/noisy-scan.csv", scan);
  const std::string fit = "fit --model gaussian --csv " + ShellQuote(WindowsPath(scan));
  // Read and fitted: 0, or 2 for the lack of fit a plain Gaussian has on this
  // scan; 1 would be a file that cannot be read.
  const CommandOutput text = RunWindowsTool(fit);
  EXPECT_TRUE(text.status == 0 || text.status == 2) << text.output;
  const CommandOutput json = RunShellCommand(WineCommand() + " " +
                                             ShellQuote(KORVALIN_WINDOWS_TOOL) + " " + fit +
                                             " --json 2>/dev/null");
  EXPECT_EQ(json.status, text.status) << json.output;
  // The path as a JSON string writes it: each backslash doubled, é in UTF-8.
  std::string quoted;
  for (const char c : WindowsPath(scan))
    quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(json.output.find("\"source\": \"" + quoted + "\""), std::string::npos)
      << json.output;
}

// A set made in a folder with an accent: korvalin.exe writes it there, checks
// it (its JSON naming the folder in UTF-8) and traces it through the DLL,
// which opens the folder as any host does.
TEST(WindowsTool, ASetInAnAccentedFolderIsMadeCheckedAndTraced) {
  const TemporaryDirectory directory;
  const std::string set = directory.path() + "/Jos\xC3\xA9";  // UTF-8, as Linux names it
  const std::string folder = ShellQuote(WindowsPath(set));
  const CommandOutput make =
      RunWindowsTool("tables make --model gaussian --fwhm 20 --tables " + folder);
  ASSERT_EQ(make.status, 0) << make.output;
  EXPECT_TRUE(fs::is_directory(set + "/QVX")) << "the set is in the folder named";
  EXPECT_EQ(RunWindowsTool("tables check " + folder).status, 0);
  const CommandOutput json =
      RunShellCommand(WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_TOOL) + " tables check " +
                      folder + " --json 2>/dev/null");
  ASSERT_EQ(json.status, 0) << json.output;
  std::string quoted;  // as a JSON string writes it: each backslash doubled
  for (const char c : WindowsPath(set))
    quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(json.output.find("\"tables\": \"" + quoted + "\""), std::string::npos) << json.output;
  const CommandOutput trace =
      RunWindowsTool("trace --lib " + ShellQuote(WindowsPath(KORVALIN_WINDOWS_DLL)) + " --tables " +
                     folder + " --incidence 0 --rays 100000");
  EXPECT_EQ(trace.status, 0) << trace.output;
}

// A set made on one platform, traced through the other platform's library.
TEST(WindowsTool, EachLibraryTracesTheOtherPlatformsSet) {
  const TemporaryDirectory directory;
  const std::string linuxSet = directory.path() + "/linux";
  const std::string windowsSet = directory.path() + "/windows";
  ASSERT_EQ(
      RunKorvalinShell("tables make " + DefaultModel + " --out " + ShellQuote(linuxSet)).exitStatus,
      0);
  ASSERT_EQ(RunWindowsTool("tables make " + DefaultModel + " --out " +
                           ShellQuote(WindowsPath(windowsSet)))
                .status,
            0);

  const CommandOutput windows =
      RunWindowsTool("trace --lib " + ShellQuote(WindowsPath(KORVALIN_WINDOWS_DLL)) + " --tables " +
                     ShellQuote(WindowsPath(linuxSet)) + " --incidence 10,30 --rays 100000");
  EXPECT_EQ(windows.status, 0) << windows.output;
  const CommandRun linux =
      RunKorvalinShell("trace --lib " + ShellQuote(KORVALIN_LINUX_MODULE) + " --tables " +
                       ShellQuote(windowsSet) + " --incidence 10,30 --rays 100000");
  EXPECT_EQ(linux.exitStatus, 0) << linux.Output();
}

// The default set, made by the Linux tool, and korvalin.exe tracing a DLL
// against it under Wine.
class DefaultSet : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandRun make =
        RunKorvalinShell("tables make " + DefaultModel + " --out " + ShellQuote(tables_));
    ASSERT_EQ(make.exitStatus, 0) << make.Output();
  }

  // `korvalin.exe trace` of the DLL at `dll` with the default set and OPTIONS.
  CommandOutput TraceOnWindows(const std::string& dll, const std::string& options) const {
    return RunWindowsTool("trace --lib " + ShellQuote(WindowsPath(dll)) + " --tables " +
                          ShellQuote(WindowsPath(tables_)) + " " + options);
  }

  const TemporaryDirectory directory_;
  const std::string tables_ = directory_.path() + "/default";
};

// The trace of the main job, with the DLL on 8 threads under Wine: every
// incidence fits its tables, refusals at 22.5 and 30 degrees match the
// tables' prediction, and 1 and 8 threads give the same directions. The two
// incidences beyond the grid are not tested whole: no fault, and not passed.
TEST_F(DefaultSet, TraceOfTheDllOnEightThreadsFits) {
  const CommandOutput trace = TraceOnWindows(
      KORVALIN_WINDOWS_DLL,
      "--incidence 0 --incidence 10,30 --incidence 19,5 --incidence 22.5 --incidence 30"
      " --rays 1000000 --threads 8");
  EXPECT_EQ(trace.status, 3) << trace.output;
  EXPECT_NE(trace.output.find("\nNOT tested whole: at incidence 22.5°: partly beyond the grid: "),
            std::string::npos)
      << trace.output;
  EXPECT_NE(trace.output.find("; at incidence 30°: beyond the grid: every call refused"),
            std::string::npos)
      << trace.output;
  EXPECT_EQ(CountOccurrences(trace.output, "consistent with the tables"), 4) << trace.output;
  // Refusals: a binomial count of 1,000,000 calls, within 5 standard deviations
  // (0.25 percentage points at one half) of the tables' prediction.
  for (const std::string incidence : {"22.5°", "30°"}) {
    const auto refused = RefusedPercentages(trace.output, incidence);
    ASSERT_TRUE(refused) << incidence << "\n" << trace.output;
    EXPECT_NEAR(refused->first, refused->second, 0.25) << incidence;
  }
  EXPECT_EQ(RefusedPercentages(trace.output, "30°"), std::make_pair(100.0, 100.0));
  // Every ray of the 8-thread pass traced again on one thread and compared.
  EXPECT_EQ(CountOccurrences(trace.output, "8 threads"), 5) << trace.output;
  EXPECT_EQ(CountOccurrences(trace.output, "first 1000000 rays again on 1 thread"), 5)
      << trace.output;
  EXPECT_EQ(CountOccurrences(trace.output, "the same directions on both"), 5) << trace.output;
  std::cout << trace.output;
}

// The DLL built from the same sources with its scattered azimuths mirrored.
TEST_F(DefaultSet, TraceCatchesADllWithAMirroredAzimuth) {
  const CommandOutput trace = TraceOnWindows(
      KORVALIN_WINDOWS_PLANTED_DLL, "--incidence 10,30 --incidence 19,5 --rays 200000 --threads 8");
  EXPECT_EQ(trace.status, 2) << trace.output;
}

// Width, height and number of distinct pixels of a PNG file; nothing if it is no PNG.
struct PictureFacts {
  int width;
  int height;
  std::size_t distinctPixels;
};
std::optional<PictureFacts> ReadPng(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_surface_flush(surface);
  PictureFacts facts{cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface), 0};
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::set<std::uint32_t> pixels;
  for (int y = 0; y < facts.height; ++y)
    for (int x = 0; x < facts.width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + 4 * x, sizeof pixel);
      pixels.insert(pixel);
    }
  facts.distinctPixels = pixels.size();
  cairo_surface_destroy(surface);
  return facts;
}

// The pictures of `tables show` and `trace`, drawn by cairo under Wine: valid
// PNG files of the Linux pictures' size, with text and plots on them.
TEST_F(DefaultSet, PicturesAreValidPngsOfTheLinuxSize) {
  const std::string d = directory_.path();
  const CommandOutput show = RunWindowsTool("tables show " + ShellQuote(WindowsPath(tables_)) +
                                            " --png " + ShellQuote(WindowsPath(d + "/show.png")));
  ASSERT_EQ(show.status, 0) << show.output;
  const CommandOutput trace =
      TraceOnWindows(KORVALIN_WINDOWS_DLL, "--incidence 10,30 --rays 100000 --png " +
                                               ShellQuote(WindowsPath(d + "/trace.png")));
  ASSERT_EQ(trace.status, 0) << trace.output;
  ASSERT_EQ(RunKorvalinShell("tables show " + ShellQuote(tables_) + " --png " +
                             ShellQuote(d + "/linux-show.png"))
                .exitStatus,
            0);
  ASSERT_EQ(RunKorvalinShell("trace --lib " + ShellQuote(KORVALIN_LINUX_MODULE) + " --tables " +
                             ShellQuote(tables_) + " --incidence 10,30 --rays 100000 --png " +
                             ShellQuote(d + "/linux-trace.png"))
                .exitStatus,
            0);

  for (const std::string name : {"show", "trace"}) {
    const auto windows = ReadPng(d + "/" + name + ".png");
    const auto linux = ReadPng(d + "/linux-" + name + ".png");
    ASSERT_TRUE(windows && linux) << name;
    EXPECT_EQ(windows->width, linux->width) << name;
    EXPECT_EQ(windows->height, linux->height) << name;
    EXPECT_GT(windows->distinctPixels, 10u) << name << ": the picture is blank";
  }
}

// The "key value" lines of a fit file, comments left out.
std::map<std::string, std::string> FitFileEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  std::istringstream text(FileContent(path));
  std::string key;
  std::string value;
  for (std::string line; std::getline(text, line);)
    if (!line.empty() && line[0] != '#' && std::istringstream(line) >> key >> value)
      entries[key] = value;
  return entries;
}

// `korvalin.exe fit` of the worked example (docs/fit.md) under Wine: the
// parameters of the Linux tool's fit (within the last bits that the two
// runtimes' mathematical functions may round apart), a valid residual picture,
// and a fit file that the Linux tool makes into a sound set.
TEST(WindowsTool, FitsTheExampleScanAsLinuxDoes) {
  const TemporaryDirectory directory;
  const std::string d = directory.path();
  const std::string scan = std::string(KORVALIN_EXAMPLES_DIR) + "/fit/noisy-scan.csv";
  const std::string options =
      "fit --model abg --plus-floor --quantity bsdf --exclude-cone 1.5 --outliers 5";
  const CommandRun linux = RunKorvalinShell(options + " --csv " + ShellQuote(scan) + " --out " +
                                            ShellQuote(d + "/linux.txt"));
  ASSERT_EQ(linux.exitStatus, 0) << linux.Output();
  const CommandOutput windows =
      RunWindowsTool(options + " --csv " + ShellQuote(WindowsPath(scan)) + " --out " +
                     ShellQuote(WindowsPath(d + "/windows.txt")) + " --png " +
                     ShellQuote(WindowsPath(d + "/fit")));
  ASSERT_EQ(windows.status, 0) << windows.output;

  const auto linuxFit = FitFileEntries(d + "/linux.txt");
  const auto windowsFit = FitFileEntries(d + "/windows.txt");
  ASSERT_EQ(linuxFit.size(), 5u);
  ASSERT_EQ(windowsFit.size(), linuxFit.size());
  EXPECT_EQ(windowsFit.at("model"), "abg");
  for (const std::string key : {"A", "B", "g", "floor"})
    EXPECT_NEAR(std::stod(windowsFit.at(key)) / std::stod(linuxFit.at(key)), 1.0, 1e-6) << key;
  const auto picture = ReadPng(d + "/fit-10-0.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::make_pair(picture->width, picture->height), std::make_pair(900, 1060));
  EXPECT_GT(picture->distinctPixels, 10u);

  ASSERT_EQ(RunKorvalinShell("tables make --model fitted --from-fit " +
                             ShellQuote(d + "/windows.txt") + " --out " + ShellQuote(d + "/set"))
                .exitStatus,
            0);
  EXPECT_NE(
      RunKorvalinShell("tables check " + ShellQuote(d + "/set")).out.find("0 errors, 0 warnings"),
      std::string::npos);
}

TEST(WindowsTool, PrintsTheProjectVersion) {
  const CommandOutput version = RunWindowsTool("--version");
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output, std::string("korvalin ") + KORVALIN_VERSION + "\r\n");
  const CommandRun linux = RunKorvalinShell("--version");
  EXPECT_EQ(linux.out, std::string("korvalin ") + KORVALIN_VERSION + "\n");
}

// The version resource windres compiled into each binary, read from its file.
TEST(WindowsTool, BinariesCarryTheVersionResource) {
  for (const std::string& binary :
       {std::string(KORVALIN_WINDOWS_DLL), std::string(KORVALIN_WINDOWS_TOOL)}) {
    auto resource = ReadVersionResource(binary);
    ASSERT_TRUE(resource) << binary << " has no readable version resource";
    EXPECT_EQ(resource->strings["FileVersion"], KORVALIN_VERSION) << binary;
    EXPECT_EQ(resource->strings["ProductVersion"], KORVALIN_VERSION) << binary;
    EXPECT_EQ(resource->strings["ProductName"], "Korvalin_48207") << binary;
    EXPECT_FALSE(resource->strings["FileDescription"].empty()) << binary;
    EXPECT_NE(
        resource->strings["LegalCopyright"].find("Licensed under the Apache License, Version 2.0"),
        std::string::npos)
        << binary << ": LegalCopyright \"" << resource->strings["LegalCopyright"] << "\"";
    const std::string fixed = std::to_string(resource->fileVersionMs >> 16) + "." +
                              std::to_string(resource->fileVersionMs & 0xFFFF) + "." +
                              std::to_string(resource->fileVersionLs >> 16);
    EXPECT_EQ(fixed, KORVALIN_VERSION) << binary;
  }
}

}  // namespace
}  // namespace korvalin::testing
