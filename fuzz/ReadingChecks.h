// What every reader of a user's file owes any input, checked by the reader
// fuzz targets: problems are worded for a terminal (no NUL byte, each naming
// the file) and kept to a screenful (the first MaxProblemsReported and one
// line counting the rest), so that neither output nor memory grows with junk.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "korvalin/tables/data/CsvFields.h"

namespace korvalin::fuzzing {

// The name the fuzz targets give the text they read.
inline const std::string FuzzFileName = "fuzz.csv";

// Stops the run when a reading breaks its contract.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

inline void CheckProblems(const std::vector<std::string>& problems) {
  Require(problems.size() <= tables::MaxProblemsReported + 1);
  for (const std::string& problem : problems) {
    Require(problem.find('\0') == std::string::npos);
    Require(problem.rfind(FuzzFileName, 0) == 0 || problem.rfind("... and ", 0) == 0);
  }
}

}  // namespace korvalin::fuzzing
