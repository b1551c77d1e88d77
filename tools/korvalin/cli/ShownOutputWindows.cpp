// Standard output and standard error on Windows carry text in the console's
// code page, as the command line came in the ANSI code page: nothing to show
// differently.
#include "korvalin/cli/ShownOutput.h"

namespace korvalin::cli {

void ShowPrintedText() {}

}  // namespace korvalin::cli
