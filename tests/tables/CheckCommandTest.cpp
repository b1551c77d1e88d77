// `korvalin tables check`: each defect the library refuses is an error (exit
// status 1), each it accepts is a warning (exit status 0), every one named by
// file and entry; the built library agrees on which sets it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "common/TableSetCheck.h"
#include "storage/TableSetFiles.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "support/CommandRun.h"

namespace korvalin::tables {
namespace {

using Tables = std::vector<ScatterTable>;

ScatterTable& TableNumbered(Tables& tables, int number) { return tables[TableRowOfNumber(number)]; }

// A sound table whose polar entries rise from 0.5 to 50 degrees; its rows are the caller's.
ScatterTable RisingPolarTable() {
  ScatterTable table{};
  for (int j = 1; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = 0.5 * j;
  return table;
}

struct DefectCase {
  const char* name;
  std::function<void(Tables&)> damageTables;
  std::function<void(const std::string& directory)> damageFiles;
  Severity severity;
  int tableNumber;
  std::string expected;  // the text after "error: FILE: " or "warning: FILE: "
};

std::vector<DefectCase> DefectCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const auto none = [](Tables&) {};
  const auto untouched = [](const std::string&) {};
  const auto resize = [](int number, std::uintmax_t size) {
    return [=](const std::string& directory) {
      std::filesystem::resize_file(*TableFilePath(directory, number), size);
    };
  };
  return {
      {"missing file", none,
       [](const std::string& d) { std::filesystem::remove(*TableFilePath(d, 305)); },
       Severity::Error, 305, "missing or unreadable"},
      {"short file", none, resize(101, TableFileBytes - 1), Severity::Error, 101,
       "holds 124999 bytes; the library needs 125000"},
      {"polar entry not finite", [=](Tables& t) { TableNumbered(t, 203).PolarQuantiles[37] = nan; },
       untouched, Severity::Error, 203,
       "PolarQuantiles[37] = nan: not a finite number; the library refuses the set"},
      {"polar entry of 86", [](Tables& t) { TableNumbered(t, 507).PolarQuantiles[100] = 86.0; },
       untouched, Severity::Error, 507, "PolarQuantiles[100] = 86: not below 86 degrees"},
      {"azimuth entry not finite",
       [=](Tables& t) { TableNumbered(t, 402).AzimuthQuantiles[3][7] = infinity; }, untouched,
       Severity::Error, 402, "AzimuthQuantiles[3][7] = inf: not a finite number"},
      {"every azimuth entry not finite",
       [=](Tables& t) {
         for (auto& row : TableNumbered(t, 102).AzimuthQuantiles)
           for (auto& entry : row) entry = infinity;
       },
       untouched, Severity::Error, 102, "31036 more entries: not a finite number"},
      {"long file", none, resize(106, TableFileBytes + 10), Severity::Warning, 106,
       "holds 125010 bytes; the library reads only the first 125000"},
      {"polar quantiles decrease",
       [](Tables& t) { TableNumbered(t, 204).PolarQuantiles[40] = 0.5; }, untouched,
       Severity::Warning, 204,
       "PolarQuantiles[40] = 0.5: smaller than the entry before it; quantiles must not decrease"},
      {"folded azimuth row",
       [](Tables& t) { TableNumbered(t, 307).AzimuthQuantiles[12][200] = 1.0f; }, untouched,
       Severity::Warning, 307,
       "AzimuthQuantiles[12] from entry 200: folded row: entries fall back over a lobe; the "
       "library serves it"},
      {"azimuth row beyond a full turn",
       [](Tables& t) { TableNumbered(t, 405).AzimuthQuantiles[5][360] = 400.0f; }, untouched,
       Severity::Warning, 405,
       "AzimuthQuantiles[5] from 0 to 400: the row spans more than a full turn"},
      {"entry 0 not 0", [](Tables& t) { TableNumbered(t, 501).PolarQuantiles[0] = 1.0; }, untouched,
       Severity::Warning, 501, "PolarQuantiles[0] = 1: entry 0 should be 0"},
      {"negative polar angle", [](Tables& t) { TableNumbered(t, 101).PolarQuantiles[1] = -0.5; },
       untouched, Severity::Warning, 101, "PolarQuantiles[1] = -0.5: a negative polar angle"},
  };
}

TEST(CheckCommand, FlagsEachDefectAsTheLibraryJudgesIt) {
  const auto made = MakeGaussianModel(10.0);
  const Tables sound = BuildScatterTableSet(*made->model, TableEntries::LeastLoss).tables;
  for (const auto& defect : DefectCases()) {
    SCOPED_TRACE(defect.name);
    const testing::TemporaryDirectory directory;
    Tables tables = sound;
    defect.damageTables(tables);
    ASSERT_TRUE(WriteScatterTableSet(directory.path(), tables).ok());
    defect.damageFiles(directory.path());

    const auto run = testing::RunKorvalinShell(fmt::format("tables check '{}'", directory.path()));
    const bool isError = defect.severity == Severity::Error;
    const std::string line =
        fmt::format("{}: {}: {}", isError ? "error" : "warning",
                    *TableFilePath(directory.path(), defect.tableNumber), defect.expected);
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_EQ(run.exitStatus, isError ? 1 : 0);
    if (!isError) {
      EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
    }

    // The built library refuses the set exactly when check reports an error.
    const testing::LibraryInstance library;
    testing::HostDataArray data;
    data.SetDirectory(directory.path());
    EXPECT_EQ(library.Scatter(data.data()), isError ? ResultRefused : ResultSuccess);
  }
}

// A row of exactly one turn may start anywhere, below 0 or past 360: it ends
// at the float nearest to its start plus 360, which lies above that sum for
// some starts, and is sound; one float further spans more than a turn.
TEST(CheckCommand, ARowOfOneTurnFromAnyStartIsSound) {
  // A start whose turn rounds up in float, so that its span in doubles exceeds 360.
  float start = -47.3f;
  for (int step = 0;
       step < 1000 && !(static_cast<float>(start + 360.0) - static_cast<double>(start) > FullTurn);
       ++step)
    start = std::nextafter(start, 0.0f);
  ASSERT_GT(static_cast<float>(start + 360.0) - static_cast<double>(start), FullTurn);
  for (const float first : {start, start + 720.0f, 12.0f}) {
    SCOPED_TRACE(first);
    ScatterTable table = RisingPolarTable();
    for (auto& row : table.AzimuthQuantiles)
      for (int c = 0; c < AzimuthQuantileCount; ++c)
        row[c] = static_cast<float>(first + FullTurn * c / (AzimuthQuantileCount - 1));
    EXPECT_TRUE(DiagnoseScatterTable(table, "t.bin").empty());
    table.AzimuthQuantiles[7][AzimuthQuantileCount - 1] =
        std::nextafter(table.AzimuthQuantiles[7][AzimuthQuantileCount - 1], 1e9f);
    const auto diagnostics = DiagnoseScatterTable(table, "t.bin");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "the row spans more than a full turn (360 degrees)");
  }
}

// A folder with the QVX folder but not one table: every file is missing.
TEST(CheckCommand, AnEmptySetFolderFailsForEveryFile) {
  const testing::TemporaryDirectory directory;
  std::filesystem::create_directory(directory.path() + "/QVX");
  const auto run = testing::RunKorvalinShell(fmt::format("tables check '{}'", directory.path()));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.out.find("35 errors, 0 warnings\nREFUSED: the library refuses this set"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace korvalin::tables
