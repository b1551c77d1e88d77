// Every input is read within fixed memory: junk of any size is refused in the
// memory of a line (CSV) or a few times the file's own size (XML), measured by
// the kernel as the command's peak resident memory; and a command that does
// run out of memory says so in one line and exits with 1, never an abort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

constexpr long Megabyte = 1024;  // in kilobytes, the unit of peakKilobytes

// What a refused file may add to the peak of a command that reads a small
// sound file: the line being read, the messages kept, the reader's buffers.
constexpr long RefusalMarginKilobytes = 32 * Megabyte;

// An XML file may be held a few times over (its text, the parser's copy, the
// text of its data) and the values of a block once; never a token list.
constexpr long XmlHoldings = 4;

// Writes `count` copies of `piece` after `head` and before `tail`.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& piece,
                   std::size_t count, const std::string& tail) {
  std::ofstream file(path, std::ios::binary);
  file << head;
  std::string block;
  for (int i = 0; i < 4096; ++i) block += piece;
  for (std::size_t i = 0; i < count / 4096; ++i) file << block;
  for (std::size_t i = 0; i < count % 4096; ++i) file << piece;
  file << tail;
}

// A file of `bytes` bytes that holds no data: zeros, as a sparse file reads.
void WriteSparse(const std::string& path, off_t bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::ftruncate(descriptor, bytes), 0);
  ::close(descriptor);
}

long FileKilobytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return static_cast<long>(file.tellg()) / 1024;
}

// A Klems file of the full basis whose one block holds `values` zeros.
void WriteKlemsFile(const std::string& path, std::size_t values) {
  std::string head =
      "<WindowElement><Optical><Layer><DataDefinition>"
      "<IncidentDataStructure>Columns</IncidentDataStructure>"
      "<AngleBasis><AngleBasisName>LBNL/Klems Full</AngleBasisName></AngleBasis>"
      "</DataDefinition><WavelengthData><Wavelength>Visible</Wavelength>"
      "<WavelengthDataBlock><WavelengthDataDirection>Transmission Front"
      "</WavelengthDataDirection><ColumnAngleBasis>LBNL/Klems Full</ColumnAngleBasis>"
      "<ScatteringData>\n";
  WriteRepeated(path, head, "0 ", values,
                "\n</ScatteringData></WavelengthDataBlock></WavelengthData></Layer></Optical>"
                "</WindowElement>\n");
}

struct JunkCase {
  const char* name;
  std::function<void(const std::string&)> write;
  std::vector<std::string> arguments;  // {0} is the file
  std::string message;                 // what the one line of the refusal holds
  long holdings;  // times the file's size the peak may grow by, beyond the margin
};

TEST(InputMemory, JunkIsRefusedWithoutHoldingIt) {
  const TemporaryDirectory directory;
  const std::string d = directory.path();
  const std::string profile = d + "/profile.csv";
  std::ofstream(profile) << "angle,intensity\n0,1\n5,0.5\n10,0.0625\n20,0\n";
  const CommandRun sound =
      RunKorvalinMeasuringMemory({"fit", "--model", "gaussian", "--csv-a", profile});
  ASSERT_LE(sound.exitStatus, 2) << sound.err;
  ASSERT_GT(sound.peakKilobytes, 0);

  const std::string header = "theta_in,phi_in,polar,azimuth,value\n";
  const std::vector<JunkCase> cases = {
      {"a million bad lines",
       [&](const std::string& path) { WriteRepeated(path, header, "0,0,0,x,1\n", 1000000, ""); },
       {"fit", "--model", "gaussian", "--csv", "{0}"},
       "... and 999980 more problems", 0},
      {"one line of 64 MB",
       [](const std::string& path) {
         WriteRepeated(path, "angle,intensity\n0,", "1", 64 << 20, "\n");
       },
       {"fit", "--model", "gaussian", "--csv-a", "{0}"},
       "line 2: longer than 65536 bytes",
       0},
      {"a sparse file of 1 GB",
       [](const std::string& path) { WriteSparse(path, off_t{1} << 30); },
       {"tables", "make", "--model", "measured", "--csv", "{0}", "--tables", d + "/set"},
       "line 1: a NUL byte",
       0},
      {"a character device", nullptr,
       {"fit", "--model", "gaussian", "--csv", "/dev/zero"},
       "/dev/zero is a character device: give a file",
       0},
      {"a Klems block of 16 million values",
       [](const std::string& path) { WriteKlemsFile(path, 16 << 20); },
       {"tables", "make", "--model", "bsdf-xml", "--xml", "{0}", "--tables", d + "/set"},
       "holds 16777216 values; its LBNL/Klems Full basis of 145 patches needs 145 x 145 = 21025",
       XmlHoldings},
      {"32 MB of empty elements",
       [](const std::string& path) {
         WriteRepeated(path, "<WindowElement>", "<a/>", 8 << 20, "</WindowElement>");
       },
       {"tables", "make", "--model", "bsdf-xml", "--xml", "{0}", "--tables", d + "/set"},
       "'<' and '=' (elements and attributes), above the 262144",
       XmlHoldings},
  };
  for (const JunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = d + "/junk";
    if (c.write) c.write(path);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(fmt::format(argument, path));
    const CommandRun run = RunKorvalinMeasuringMemory(arguments);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 21) << run.err;
    EXPECT_FALSE(std::ifstream(d + "/set").good());
    const long allowed = sound.peakKilobytes + RefusalMarginKilobytes +
                         c.holdings * (c.write ? FileKilobytes(path) : 0);
#ifndef KORVALIN_SANITIZED  // a sanitizer's shadow memory and quarantine are no part of the reader's
    EXPECT_LT(run.peakKilobytes, allowed) << "a sound file's peak: " << sound.peakKilobytes;
#else
    (void)allowed;
#endif
    std::remove(path.c_str());
  }
}

// An XML file is refused once more bytes are read than a file may hold, also
// where no size can be asked beforehand: a pipe that never ends.
TEST(InputMemory, AnEndlessPipeOfXmlIsRefusedAtTheLimit) {
  const TemporaryDirectory directory;
  const std::string fifo = directory.path() + "/endless.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {  // writes until the reader closes its end
    const int descriptor = ::open(fifo.c_str(), O_WRONLY);
    std::string block = "<WindowElement>";
    block.resize(1 << 16, ' ');
    while (descriptor >= 0 && ::write(descriptor, block.data(), block.size()) > 0) {
    }
    ::_exit(0);
  }
  const CommandRun run = RunKorvalinMeasuringMemory(
      {"tables", "make", "--model", "bsdf-xml", "--xml", fifo, "--tables",
       directory.path() + "/set"});
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("endless.xml: more than 268435456 bytes read, above the 256 MB"),
            std::string::npos)
      << run.err;
#ifndef KORVALIN_SANITIZED
  EXPECT_LT(run.peakKilobytes, 2 * 256 * Megabyte + RefusalMarginKilobytes);
#endif
}

// The address space a command may map in the test of running out of memory:
// room to start and read, not to hold a scan of a million points.
constexpr unsigned long long SmallAddressSpace = 96ull << 20;

TEST(InputMemory, RunningOutOfMemoryIsOneLineAndExitOne) {
#ifdef KORVALIN_SANITIZED
  GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory: no address-space limit holds";
#endif
  const TemporaryDirectory directory;
  const std::string d = directory.path();
  const std::string scan = d + "/scan.csv";
  {
    std::ofstream file(scan);
    file << "theta_in,phi_in,polar,azimuth,value\n";
    std::string lines;
    for (const int theta : {0, 10})
      for (int row = 0; row < 500; ++row) {
        lines.clear();
        for (int column = 0; column < 1000; ++column)
          lines += fmt::format("{},0,{},{},1\n", theta, 0.1 * row, 0.36 * column);
        file << lines;
      }
  }
  const std::vector<std::vector<std::string>> commands = {
      {"fit", "--model", "gaussian", "--csv", scan},
      {"tables", "make", "--model", "measured", "--csv", scan, "--tables", d + "/set"},
  };
  for (const auto& arguments : commands) {
    const std::string name = arguments[0] == "fit" ? "korvalin fit" : "korvalin tables make";
    SCOPED_TRACE(name);
    const CommandRun run = RunKorvalinMeasuringMemory(arguments, SmallAddressSpace);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err.rfind(name + ": out of memory", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::ifstream(d + "/set").good());
  }
}

}  // namespace
}  // namespace korvalin::testing
