// korvalin.exe under Wine reads and writes XML BSDF files as the Linux tool
// does: the same set from a Klems file, the same transmittance lines in its
// record, and the same exported Klems matrix.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "storage/SetFolderNames.h"
#include "storage/TableSetFiles.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "tables/ScatterTable.h"

namespace korvalin::testing {
namespace {

// Standard error is merged into the output so that a failed assertion prints the tool's own
// messages.
CommandOutput RunWindowsTool(const std::string& arguments) {
  return RunShellCommand(WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_TOOL) + " " + arguments +
                         " 2>&1");
}

// The lines of a record that start with "transmittance" or "transmission".
std::string TransmittanceLines(const std::string& directory) {
  std::string lines;
  const std::string record = FileContent(RecordFilePath(directory));
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    // Dropping a trailing carriage return lets Windows CRLF records compare equal to Linux LF
    // records.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix test on "transmi" keeps lines starting with either "transmittance" or
    // "transmission".
    if (line.rfind("transmi", 0) == 0) lines += line + "\n";
    // When no newline remains, end equals the size and start moves past it, ending the loop.
    start = end + 1;
  }
  return lines;
}

// The numbers between <ScatteringData> and </ScatteringData>.
std::vector<double> ScatteringNumbers(const std::string& text) {
  std::vector<double> values;
  const std::size_t start = text.find("<ScatteringData>");
  const std::size_t end = text.find("</ScatteringData>");
  if (start == std::string::npos || end == std::string::npos) return values;
  // Sixteen is the length of "<ScatteringData>", so the text between the two tags is taken.
  std::string data = text.substr(start + 16, end - start - 16);
  const char* at = data.c_str();
  char* next = nullptr;
  // strtod leaves next equal to at when it cannot read a number, which stops the loop at the first
  // text that is not numeric.
  for (double v = std::strtod(at, &next); next != at; v = std::strtod(at, &next)) {
    values.push_back(v);
    at = next;
  }
  return values;
}

TEST(WindowsBsdfXml, ReadsAndWritesKlemsFilesAsLinuxDoes) {
  const TemporaryDirectory directory;
  const std::string xml = std::string(KORVALIN_EXAMPLES_DIR) + "/bsdf-xml/clear-glass-klems.xml";
  const std::string linuxSet = directory.path() + "/linux";
  const std::string windowsSet = directory.path() + "/windows";
  const std::string make = "tables make --model bsdf-xml --entries quantiles --xml ";
  const CommandRun linuxMake =
      RunKorvalinShell(make + ShellQuote(xml) + " --tables " + ShellQuote(linuxSet));
  ASSERT_EQ(linuxMake.exitStatus, 0) << linuxMake.Output();
  // The Windows run gets the same XML and its own output folder, both passed as Windows paths.
  const CommandOutput windowsMake = RunWindowsTool(make + ShellQuote(WindowsPath(xml)) + " --tables " +
                                                   ShellQuote(WindowsPath(windowsSet)));
  ASSERT_EQ(windowsMake.status, 0) << windowsMake.output;
  EXPECT_EQ(TransmittanceLines(windowsSet), TransmittanceLines(linuxSet));
  // This check confirms there is a transmittance line for table 507, so the equality above does
  // not pass on two empty results.
  EXPECT_NE(TransmittanceLines(linuxSet).find("transmittance 507: "), std::string::npos);
  for (const int table : {101, 201, 507}) {
    ScatterTable a{};
    ScatterTable b{};
    const std::string x = FileContent(*TableFilePath(linuxSet, table));
    const std::string y = FileContent(*TableFilePath(windowsSet, table));
    // Each table file must be exactly one ScatterTable in size before its raw bytes are copied
    // into the struct.
    ASSERT_EQ(x.size(), sizeof a);
    ASSERT_EQ(y.size(), sizeof b);
    std::memcpy(&a, x.data(), sizeof a);
    std::memcpy(&b, y.data(), sizeof b);
    // Polar quantiles may differ by up to 1e-9 absolute, which allows for rounding between the two
    // runtimes.
    for (int j = 0; j < PolarQuantileCount; ++j)
      EXPECT_NEAR(a.PolarQuantiles[j], b.PolarQuantiles[j], 1e-9) << table << " P[" << j << "]";
  }

  const std::string linuxXml = directory.path() + "/linux.xml";
  const std::string windowsXml = directory.path() + "/windows.xml";
  const CommandRun linuxExport = RunKorvalinShell("export klems --transmission 0.9 --tables " +
                                                  ShellQuote(linuxSet) + " --out " +
                                                  ShellQuote(linuxXml));
  ASSERT_EQ(linuxExport.exitStatus, 0) << linuxExport.Output();
  // The Windows export reads the set made on Linux, so any difference comes from the export step
  // alone.
  const CommandOutput windowsExport =
      RunWindowsTool("export klems --transmission 0.9 --tables " +
                     ShellQuote(WindowsPath(linuxSet)) + " --out " +
                     ShellQuote(WindowsPath(windowsXml)));
  ASSERT_EQ(windowsExport.status, 0) << windowsExport.output;
  const std::vector<double> a = ScatteringNumbers(FileContent(linuxXml));
  const std::vector<double> b = ScatteringNumbers(FileContent(windowsXml));
  // A Klems matrix has 145 × 145 entries.
  ASSERT_EQ(a.size(), 145u * 145u);
  ASSERT_EQ(b.size(), a.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    ASSERT_NEAR(a[k], b[k], 1e-6 * std::fabs(a[k]) + 1e-12) << "value " << k;
}

}  // namespace
}  // namespace korvalin::testing
