// The command-line parser's application, declared for the headers that only
// pass it along: <CLI/CLI.hpp> takes seconds to compile (tens of seconds under
// the sanitizers), so only the files that add options or parse include it.
#pragma once

namespace CLI {
class App;
}  // namespace CLI
