// --quiet: no progress on stderr, for a command run where a terminal shows
// its stderr but nobody watches (progress is never drawn into a pipe or a file).
#pragma once

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace korvalin::cli {

CLI::Option* AddQuietFlag(CLI::App& command);

}  // namespace korvalin::cli
