#include "common/TableSetCheck.h"

#include <cmath>

#include <fmt/format.h>

#include "storage/TableSetFiles.h"
#include "common/TurnAngles.h"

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

// "a symbolic link to T, " before what the link leads to; empty for no link.
std::string LinkPrefix(const TableEntry& entry) {
  return entry.linkTarget.empty() ? std::string() : "a symbolic link to " + entry.linkTarget + ", ";
}

// Whether every byte of the table is zero.
bool HoldsOnlyZeros(const ScatterTable& table) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&table);
  for (std::size_t i = 0; i < TableFileBytes; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Whether every polar entry the library samples, 1 to 100, is 0: every draw is no turn at all.
bool SampledPolarAnglesAllZero(const ScatterTable& table) {
  for (int j = 1; j < PolarQuantileCount; ++j)
    if (table.PolarQuantiles[j] != 0.0) return false;
  return true;
}

// What stands at the name when it is no file the library reads, or nothing:
// one error, and whether there was one.
bool DiagnoseEntryKind(const TableEntry& entry, std::vector<TableDiagnostic>& diagnostics) {
  switch (entry.kind) {
    case TableEntryKind::RegularFile:
      return false;
    case TableEntryKind::Missing:
      diagnostics.push_back(
          {Severity::Error, entry.path, "",
           entry.linkTarget.empty()
               ? "missing or unreadable: " + entry.error
               : "a symbolic link to " + entry.linkTarget + ", which leads to nothing" + Refused});
      return true;
    case TableEntryKind::Unopenable:
      diagnostics.push_back(
          {Severity::Error, entry.path, "", LinkPrefix(entry) + "missing or unreadable: " + entry.error});
      return true;
    default:
      diagnostics.push_back({Severity::Error, entry.path, "",
                             LinkPrefix(entry) + DescribeEntryKind(entry.kind) +
                                 ", not a regular file; the library refuses the set without "
                                 "reading it"});
      return true;
  }
}

// Diagnoses one table file as the snapshot found it, as the library's load would take it.
void DiagnoseEntry(const TableEntry& entry, std::vector<TableDiagnostic>& diagnostics) {
  if (DiagnoseEntryKind(entry, diagnostics)) return;
  const std::string& path = entry.path;
  if (!entry.linkTarget.empty())
    diagnostics.push_back({Severity::Note, path, "",
                           "a symbolic link to " + entry.linkTarget +
                               "; the library reads the file it leads to"});
  if (entry.bytes < TableFileBytes) {
    diagnostics.push_back(
        {Severity::Error, path, "",
         fmt::format("holds {} bytes; the library needs {}", entry.bytes, TableFileBytes)});
    return;
  }
  if (entry.bytes > TableFileBytes)
    diagnostics.push_back(
        {Severity::Warning, path, "",
         fmt::format("holds {} bytes; the library reads only the first {}", entry.bytes,
                     TableFileBytes)});
  const auto before = CountDiagnostics(diagnostics, Severity::Error);
  for (auto& diagnostic : DiagnoseScatterTable(entry.table, path))
    diagnostics.push_back(std::move(diagnostic));
  // The library's own rule has the last word on what it refuses.
  const bool loads = LibraryLoadsEntry(entry);
  if (!loads && CountDiagnostics(diagnostics, Severity::Error) == before)
    diagnostics.push_back({Severity::Error, path, "", "the library cannot read this file"});
  if (!loads) return;
  if (HoldsOnlyZeros(entry.table))
    diagnostics.push_back(
        {Severity::Warning, path, "",
         fmt::format("table {} holds only zeros: every ray at this node goes straight through",
                     entry.tableNumber)});
  else if (SampledPolarAnglesAllZero(entry.table))
    diagnostics.push_back(
        {Severity::Warning, path, "",
         fmt::format("table {}'s polar angles are all 0: every ray at this node goes straight "
                     "through",
                     entry.tableNumber)});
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

TableSetReading DiagnoseSetSnapshot(const SetSnapshot& snapshot) {
  TableSetReading reading{MakeEmptyTableSet(), {}, snapshot.record};
  for (int row = 0; row < TableCount && row < static_cast<int>(snapshot.entries.size()); ++row) {
    const TableEntry& entry = snapshot.entries[row];
    if (entry.read) reading.tables[row] = entry.table;
    DiagnoseEntry(entry, reading.diagnostics);
  }
  return reading;
}

TableSetReading ReadTableSetWithDiagnostics(const std::string& directory) {
  const ToolResult<SetSnapshot> snapshot = ReadSetSnapshot(directory);
  if (snapshot) return DiagnoseSetSnapshot(*snapshot);
  TableSetReading reading{MakeEmptyTableSet(), {}, {}};
  reading.diagnostics.push_back({Severity::Error, directory, "", snapshot.error()});
  return reading;
}

int CountDiagnostics(const std::vector<TableDiagnostic>& diagnostics, Severity severity) {
  int count = 0;
  for (const auto& diagnostic : diagnostics) count += diagnostic.severity == severity;
  return count;
}

}  // namespace korvalin
