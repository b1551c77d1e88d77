// Everything korvalin prints, reports and messages, on standard output and
// standard error, shows text as its --json does (common/ShownText.h): a path
// of bytes that are not UTF-8 reads the same in the text as in the JSON.
#pragma once

namespace korvalin::cli {

// From now on, text written to stdout and stderr passes through ShownText on
// its way out. Called once, when the program starts, before it prints.
void ShowPrintedText();

}  // namespace korvalin::cli
