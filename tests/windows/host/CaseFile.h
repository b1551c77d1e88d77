// The case files the case host reads: one command a line, every double written
// as the 16 hex digits of its bits, so that each value (not-a-number, infinity
// and signed zero included) reaches the Windows and the Linux library alike.
//
//   directory TEXT                 directory text of the following calls: the rest of
//                                  the line after one space, possibly empty
//   directory-unterminated         400 bytes of directory text with no NUL among them
//   scatter SEED T L M N NL NM NN  one UserScatterDefinition call
//   caption P                      one UserParamNames call for parameter P (0 to 255)
//   hook                           the load/unload hook, called for each thread reason
//
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace korvalin {

// The 16 lower-case hex digits of a double's IEEE-754 bits.
std::string DoubleToBits(double value);

// The double whose bits are these 16 hex digits; nothing if the text is not that.
std::optional<double> DoubleFromBits(const std::string& text);

struct DirectoryCommand {
  std::string text;
};
struct UnterminatedDirectoryCommand {};
// The values a scattering call takes from the data array, besides the directory text.
struct ScatterCommand {
  double seed, transmission;
  double l, m, n;     // incident direction
  double nl, nm, nn;  // surface normal
};
struct CaptionCommand {
  int parameter;
};
struct HookCommand {};

using CaseCommand = std::variant<DirectoryCommand, UnterminatedDirectoryCommand, ScatterCommand,
                                 CaptionCommand, HookCommand>;

// One line of a case file: a command, nothing for a blank or comment line, or
// an error message saying what is wrong with the line.
struct ParsedCaseLine {
  std::optional<CaseCommand> command;
  std::optional<std::string> error;
};
ParsedCaseLine ParseCaseLine(const std::string& line);

// The line that ParseCaseLine reads back as this command.
std::string FormatCaseLine(const CaseCommand& command);

}  // namespace korvalin
