#include "tables/ScatterTableSet.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {
namespace {

// About 4.4 million bytes, filled by the one successful load and never released.
ScatterTable tableStore[TableCount];
double capSineStore[TableCount];
std::atomic<bool> tablesLoaded{false};
std::mutex loadMutex;

// Fills the store in TableRow order 101..107, 201..207, ... 501..507, from
// the files of the one folder that stood at the set's name when it began.
bool ReadAllScatterTables(const double* data) {
  char directory[TableDirectoryBytes];
  if (!ReadTableDirectory(data, directory)) return false;
  char folderPath[PathBufferBytes];
  if (!FormatTableFolderPath(directory, folderPath)) return false;
  TableFolder folder;
  if (!OpenTableFolder(folderPath, folder)) return false;
  bool complete = true;
  for (int row = 0; complete && row < TableCount; ++row) {
    complete = ReadScatterTableInFolder(folder, directory, TableNumberOfRow(row), tableStore[row]);
    if (complete) capSineStore[row] = CapSineOf(tableStore[row]);
  }
  CloseTableFolder(folder);
  return complete;
}

}  // namespace

bool ReadScatterTable(const char* path, ScatterTable& table) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  const bool complete = std::fread(&table, TableFileBytes, 1, file) == 1;
  std::fclose(file);
  return complete && IsUsableScatterTable(table);
}

bool LoadScatterTables(const double* data) {
  if (tablesLoaded.load(std::memory_order_acquire)) return true;
  try {
    const std::lock_guard<std::mutex> lock(loadMutex);
    if (tablesLoaded.load(std::memory_order_relaxed)) return true;
    if (!ReadAllScatterTables(data)) return false;
    tablesLoaded.store(true, std::memory_order_release);
    return true;
  } catch (...) {  // a lock that cannot be taken leaves the set unloaded
    return false;
  }
}

const ScatterTable& ScatterTableAtRow(int row) { return tableStore[row]; }

double CapSineAtRow(int row) { return capSineStore[row]; }

}  // namespace korvalin
