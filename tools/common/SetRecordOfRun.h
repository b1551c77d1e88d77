// The part of a new set's record that this run of the tool knows by itself.
#pragma once

#include <string>

#include "common/SetRecord.h"

namespace korvalin {

// How the builder fills the tables' entries today: the quantiles of the model.
inline constexpr char QuantileEntries[] = "quantiles";

// A record with the tool and its version, the time now and the command line
// filled in, and the entries made as quantiles; the model, its options and
// its input files are the maker's to fill.
SetRecord RecordOfThisRun();

// The present time in UTC, ISO 8601 to the second: "2025-06-01T10:22:03Z".
std::string UtcTimeNow();

}  // namespace korvalin
