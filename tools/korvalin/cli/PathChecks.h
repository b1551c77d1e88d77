// Checks of the files a command line names, run as it is parsed so that a
// wrong path is refused before any work starts, in one line that says what to
// give instead.
#pragma once

#include <CLI/CLI.hpp>

namespace korvalin::cli {

// A file the command reads: it must exist and be a regular file or a pipe (not
// a folder, a device or a socket).
CLI::Validator ExistingFileCheck();

// A file the command writes, or the start of the names of files it writes:
// the folder it goes in must exist, and the name must not be a folder's.
CLI::Validator NewFileCheck();

}  // namespace korvalin::cli
