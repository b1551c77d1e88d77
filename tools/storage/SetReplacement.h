// Writing a whole table set, with its record, into DIR/QVX so that after any
// interruption the folder holds either the whole old set or the whole new one.
//
// The new set is written into DIR/QVX.korvalin-new, each file flushed to the
// disk, then the folder; only then does it take the name QVX:
//   - where there was no QVX, by one rename;
//   - on Linux, by swapping the two folders' names in one step
//     (renameat2 RENAME_EXCHANGE), then removing the old set;
//   - where the system cannot swap (Windows, some file systems), in two
//     renames: QVX to QVX.korvalin-old, then QVX.korvalin-new to QVX, then
//     the old set is removed. Between the two renames there is no QVX; if the
//     make is interrupted there, the next make puts the old set back (see
//     SetLeftovers.h).
// A set is replaced only when asked to; a folder QVX holding anything other
// than set files is never replaced. One make at a time writes into a folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/FileSteps.h"
#include "common/ToolResult.h"
#include "tables/ScatterTable.h"

namespace korvalin {

struct SetWritingOptions {
  bool replace = false;  // a set already at DIR/QVX may be replaced
  bool exchange = true;  // swap in one step where the system can; false: in two renames
  FileStepHook hook;     // shown every file operation (tests)
};

// A set written: the summary of the set it replaced (SetSummary), if there was one.
struct SetWritten {
  std::optional<std::string> replaced;
};

// What writing a set did: the set written, or the error (nothing of an old
// set is lost then); and, either way, notes on leftovers it finished or could
// not remove.
struct SetWriting {
  ToolResult<SetWritten> written;
  std::vector<std::string> notes;
};

// Writes the 35 tables in TableRow order and the record text as the set under DIRECTORY.
SetWriting WriteTableSetSafely(const std::string& directory,
                               const std::vector<ScatterTable>& tables,
                               const std::string& recordText, const SetWritingOptions& options);

}  // namespace korvalin
