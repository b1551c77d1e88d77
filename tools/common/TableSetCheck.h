// Reading a whole table set as the library's load does, with a diagnostic for
// every problem: errors for what makes the library refuse the set, warnings
// for what it accepts but samples in a way the maker cannot have meant, notes
// for what it accepts as meant but a reader should know (a link it follows).
#pragma once

#include <string>
#include <vector>

#include "storage/SetSnapshot.h"
#include "tables/ScatterTable.h"

namespace korvalin {

enum class Severity { Error, Warning, Note };

// One problem: the file, the entry (empty for the file as a whole) and what is wrong.
struct TableDiagnostic {
  Severity severity;
  std::string file;
  std::string entry;
  std::string message;
};

// Diagnostics for one table's entries. Errors: PolarQuantiles[1..100] not
// finite or not below 86, AzimuthQuantiles entries not finite. Warnings:
// PolarQuantiles[0] not 0, negative polar angles, quantiles that decrease,
// azimuth rows spanning more than a full turn. Beyond a few entries of one
// kind in one file the rest are counted in one diagnostic.
std::vector<TableDiagnostic> DiagnoseScatterTable(const ScatterTable& table,
                                                  const std::string& file);

// The 35 tables in TableRow order (zero-filled where a file cannot be read),
// with the diagnostics of every file and the set's record, all from one snapshot.
struct TableSetReading {
  std::vector<ScatterTable> tables;
  std::vector<TableDiagnostic> diagnostics;
  SetRecordFile record;
};

// The diagnostics of a set as read. Errors also for what is no file the
// library reads at a table's name (nothing, a folder, a FIFO, a device, a
// socket, or a link to one), and a file of fewer than 125,000 bytes; warnings
// for bytes after 125,000, which are not read, and a table whose every ray goes
// straight through (all zeros); a note for a link to a file, which the library follows.
TableSetReading DiagnoseSetSnapshot(const SetSnapshot& snapshot);

// Reads DIR/QVX/Korvalin_48207NNN.bin for all 35 nodes in one snapshot and
// diagnoses them; one error naming the directory when its text is too long for
// the library or its QVX folder cannot be opened.
TableSetReading ReadTableSetWithDiagnostics(const std::string& directory);

// The number of diagnostics of one severity.
int CountDiagnostics(const std::vector<TableDiagnostic>& diagnostics, Severity severity);

}  // namespace korvalin
