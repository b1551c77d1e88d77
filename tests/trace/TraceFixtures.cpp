#include "TraceFixtures.h"

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "support/LibraryInstance.h"
#include "common/TableSetFiles.h"

namespace korvalin::trace::testing {
namespace {

// Single quotes for the shell, with any single quote closed, escaped and reopened.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ScatterTable TopHatTable(double halfAngle, double azimuthPower) {
  ScatterTable table{};
  const double oneLessCos = 1.0 - std::cos(halfAngle * Deg);
  for (int j = 0; j < PolarQuantileCount; ++j)
    table.PolarQuantiles[j] = std::acos(1.0 - j / 100.0 * oneLessCos) * InverseDeg;
  table.SpareValue = 1.0;
  for (int i = 0; i < AzimuthRowCount; ++i) {
    const double power = azimuthPower + i / 100.0;
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      table.AzimuthQuantiles[i][c] = static_cast<float>(360.0 * std::pow(c / 360.0, power));
  }
  return table;
}

std::vector<ScatterTable> KnownModelSet(double scale) {
  std::vector<ScatterTable> tables = MakeEmptyTableSet();
  for (int k = 0; k < TableCount; ++k) tables[k] = TopHatTable(scale * (6.0 + k / 4.0), 1.0 + k / 50.0);
  return tables;
}

CommandOutcome RunKorvalin(const std::vector<std::string>& arguments) {
  std::string command = ShellQuoted(KORVALIN_COMMAND_PATH);
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  CommandOutcome outcome{0, ""};
  std::array<char, 4096> buffer;
  while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), read);
  const int status = pclose(pipe);
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const char* ModulePath() { return korvalin::testing::BuiltModulePath(); }
const char* CaptionOnlyModulePath() { return CAPTION_ONLY_MODULE_PATH; }

}  // namespace korvalin::trace::testing
