// The part of a new set's record that this run of the tool knows by itself.
#pragma once

#include <string>

#include "storage/SetRecord.h"

namespace korvalin {

// A record with the tool and its version, the time now and the command line
// filled in; the model, its options, its input files and how the entries were
// chosen are the maker's to fill.
SetRecord RecordOfThisRun();

// The present time in UTC, ISO 8601 to the second: "2025-06-01T10:22:03Z".
std::string UtcTimeNow();

}  // namespace korvalin
