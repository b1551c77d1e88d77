// The folders an interrupted `tables make` leaves beside DIR/QVX, and how the
// next make finishes what it left:
//
//   QVX.korvalin-old with no QVX   the old set was moved aside and the new one
//                                  not yet moved in: the old set is put back
//   QVX.korvalin-old beside QVX    the new set is in place: the old one is
//                                  removed (also where a make could not remove it)
//   QVX.korvalin-new               a new set not yet in place, or an old one
//                                  swapped out and not yet removed: removed
//
// So an interrupted make is undone unless its new set was already in place.
// A leftover that cannot be removed even once made writable (another user's
// folder, a file another program holds open) is set aside as
// QVX.korvalin-replaced-N or QVX.korvalin-unfinished-N, where no make writes,
// so that it never holds up a later make; each make tries to remove those again.
#pragma once

#include <string>
#include <vector>

#include "storage/FileSteps.h"
#include "common/ToolResult.h"

namespace korvalin {

// What finishing the leftovers did, each a line for the user, and whether the
// last step succeeded or the message of the step that failed.
struct LeftoverCleanup {
  std::vector<std::string> notes;
  ToolStatus finished = Done{};
};

// Finishes what an interrupted make left under DIRECTORY; for a make that holds its lock.
LeftoverCleanup FinishLeftovers(const std::string& directory, FileSteps& steps);

// What a user should know of the leftovers under DIRECTORY, without changing
// anything: one line per leftover folder, none if there is none.
std::vector<std::string> DescribeLeftovers(const std::string& directory);

}  // namespace korvalin
