#include "common/TableSetCheck.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "storage/TableSetFiles.h"
#include "common/TurnAngles.h"
#include "tables/ScatterTableSet.h"

namespace korvalin {
namespace {

// Entries of one kind reported one by one in a file; the rest are counted.
constexpr std::size_t MaxEntriesReportedPerKind = 10;

constexpr char Refused[] = "; the library refuses the set";

// The offending entries of one kind of problem in one file.
struct EntryFindings {
  Severity severity;
  std::string message;
  std::vector<std::string> entries;  // each "Name[index] = value"
};

// One diagnostic per entry for the first few, and one that counts the rest.
void AddFindings(const EntryFindings& findings, const std::string& file,
                 std::vector<TableDiagnostic>& diagnostics) {
  const auto& entries = findings.entries;
  for (std::size_t e = 0; e < entries.size() && e < MaxEntriesReportedPerKind; ++e)
    diagnostics.push_back({findings.severity, file, entries[e], findings.message});
  if (entries.size() > MaxEntriesReportedPerKind)
    diagnostics.push_back(
        {findings.severity, file, "",
         fmt::format("{} more entries: {}", entries.size() - MaxEntriesReportedPerKind,
                     findings.message)});
}

std::string PolarEntry(int j, double value) {
  return fmt::format("PolarQuantiles[{}] = {}", j, value);
}

std::string AzimuthEntry(int i, int c, float value) {
  return fmt::format("AzimuthQuantiles[{}][{}] = {}", i, c, value);
}

// The diagnostics of the polar quantiles.
std::vector<EntryFindings> PolarFindings(const double (&p)[PolarQuantileCount]) {
  EntryFindings notFinite{Severity::Error, std::string("not a finite number") + Refused, {}};
  EntryFindings tooLarge{
      Severity::Error, fmt::format("not below {} degrees{}", PolarAngleLimit, Refused), {}};
  EntryFindings entryZero{
      Severity::Warning, "entry 0 should be 0 (the library does not read it)", {}};
  EntryFindings negative{Severity::Warning,
                         "a negative polar angle; the library redraws every draw that lands on it",
                         {}};
  EntryFindings decreasing{
      Severity::Warning, "smaller than the entry before it; quantiles must not decrease", {}};
  if (p[0] != 0.0) entryZero.entries.push_back(PolarEntry(0, p[0]));
  for (int j = 1; j < PolarQuantileCount; ++j) {
    if (!std::isfinite(p[j]))
      notFinite.entries.push_back(PolarEntry(j, p[j]));
    else if (!(p[j] < PolarAngleLimit))
      tooLarge.entries.push_back(PolarEntry(j, p[j]));
    else if (p[j] < 0.0)
      negative.entries.push_back(PolarEntry(j, p[j]));
    if (j >= 2 && p[j] < p[j - 1]) decreasing.entries.push_back(PolarEntry(j, p[j]));
  }
  return {notFinite, tooLarge, entryZero, negative, decreasing};
}

// The last entry of a row lies more than a full turn beyond its first: above
// the float nearest to first + 360, the closest a row of exactly one turn can
// end (from a start that is not a whole number, one turn on may round up).
bool SpansMoreThanATurn(float first, float last) {
  return last > static_cast<float>(static_cast<double>(first) + FullTurn);
}

// The diagnostics of the azimuth quantile rows.
std::vector<EntryFindings> AzimuthFindings(
    const float (&z)[AzimuthRowCount][AzimuthQuantileCount]) {
  EntryFindings notFinite{Severity::Error, std::string("not a finite number") + Refused, {}};
  // The library draws each step of a row evenly between its two entries,
  // whichever way it runs: a row that falls back is served as it stands.
  EntryFindings folded{
      Severity::Warning, "folded row: entries fall back over a lobe; the library serves it", {}};
  EntryFindings beyondTurn{
      Severity::Warning, "the row spans more than a full turn (360 degrees)", {}};
  const int last = AzimuthQuantileCount - 1;
  for (int i = 0; i < AzimuthRowCount; ++i) {
    int fallsBackAt = 0;
    for (int c = 0; c <= last; ++c) {
      if (!std::isfinite(z[i][c])) notFinite.entries.push_back(AzimuthEntry(i, c, z[i][c]));
      if (c >= 1 && z[i][c] < z[i][c - 1] && fallsBackAt == 0) fallsBackAt = c;
    }
    if (fallsBackAt > 0)
      folded.entries.push_back(fmt::format("AzimuthQuantiles[{}] from entry {}", i, fallsBackAt));
    if (SpansMoreThanATurn(z[i][0], z[i][last]))
      beyondTurn.entries.push_back(
          fmt::format("AzimuthQuantiles[{}] from {} to {}", i, z[i][0], z[i][last]));
  }
  return {notFinite, folded, beyondTurn};
}

// Reads one file as the library does and diagnoses it into `diagnostics`.
void ReadAndDiagnoseFile(const std::string& path, ScatterTable& table,
                         std::vector<TableDiagnostic>& diagnostics) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    diagnostics.push_back({Severity::Error, path, "", "missing or unreadable: " + error.message()});
    return;
  }
  if (size < TableFileBytes) {
    diagnostics.push_back(
        {Severity::Error, path, "",
         fmt::format("holds {} bytes; the library needs {}", size, TableFileBytes)});
    return;
  }
  if (size > TableFileBytes)
    diagnostics.push_back(
        {Severity::Warning, path, "",
         fmt::format("holds {} bytes; the library reads only the first {}", size, TableFileBytes)});
  const bool accepted = ReadScatterTable(path.c_str(), table);
  const auto before = CountDiagnostics(diagnostics, Severity::Error);
  for (auto& diagnostic : DiagnoseScatterTable(table, path))
    diagnostics.push_back(std::move(diagnostic));
  // The library's own reader has the last word on what it refuses.
  if (!accepted && CountDiagnostics(diagnostics, Severity::Error) == before)
    diagnostics.push_back({Severity::Error, path, "", "the library cannot read this file"});
}

}  // namespace

std::vector<TableDiagnostic> DiagnoseScatterTable(const ScatterTable& table,
                                                  const std::string& file) {
  std::vector<TableDiagnostic> diagnostics;
  for (const auto& findings : PolarFindings(table.PolarQuantiles))
    AddFindings(findings, file, diagnostics);
  for (const auto& findings : AzimuthFindings(table.AzimuthQuantiles))
    AddFindings(findings, file, diagnostics);
  return diagnostics;
}

TableSetReading ReadTableSetWithDiagnostics(const std::string& directory) {
  TableSetReading reading{MakeEmptyTableSet(), {}};
  for (int row = 0; row < TableCount; ++row) {
    const auto path = TableFilePath(directory, TableNumberOfRow(row));
    if (!path) {
      reading.diagnostics.push_back(
          {Severity::Error, directory, "",
           fmt::format("the directory name is longer than the library takes ({} characters)",
                       MaxDirectoryLength)});
      return reading;
    }
    ReadAndDiagnoseFile(*path, reading.tables[row], reading.diagnostics);
  }
  return reading;
}

int CountDiagnostics(const std::vector<TableDiagnostic>& diagnostics, Severity severity) {
  int count = 0;
  for (const auto& diagnostic : diagnostics) count += diagnostic.severity == severity;
  return count;
}

}  // namespace korvalin
