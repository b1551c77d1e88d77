// The command line this program was started with, one source file per
// platform, for the record of a table set.
#pragma once

#include <string>
#include <vector>

namespace korvalin {

// The whole command line of this process, the program named by its file name
// alone ("korvalin", "korvalin.exe": the folder it was run from is the
// machine's, not the command's): on Windows the text the program was given,
// elsewhere its words, each with a space, a quote or nothing in it put in
// double quotes. Empty if the system does not tell.
std::string ThisProcessCommandLine();

// LINE with its first word, the program, cut to its file name (after the last
// slash or backslash); a quoted first word stays quoted where it needs to be.
std::string WithProgramFileName(const std::string& line);

// WORDS joined by spaces, each word with a space, a quote or nothing in it in
// double quotes (a double quote in it written \").
std::string JoinedCommandWords(const std::vector<std::string>& words);

}  // namespace korvalin
