// What `korvalin` says when a command runs out of memory: one line on stderr
// after the command's name, and the exit status of bad input, never an abort.
#pragma once

namespace CLI {
class App;
}  // namespace CLI

namespace korvalin::cli {

// Prints "korvalin COMMAND: out of memory ..." for the command the parser had
// reached; the exit status.
int ReportOutOfMemory(const CLI::App& app);

}  // namespace korvalin::cli
