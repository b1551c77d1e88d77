// What the DLL file itself promises a Windows host, read from its PE image with
// MinGW-w64's objdump: a 64-bit DLL exporting exactly the two entry points by
// their undecorated names, needing only DLLs every Windows has, and naming its
// table files with backslashes.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "base/EntryPoints.h"

namespace korvalin::testing {
namespace {

// `objdump -p` of a PE file, the DLL unless named: its headers, import table
// and export table.
std::string DllHeaders(const std::string& path = KORVALIN_WINDOWS_DLL) {
  const CommandOutput dump =
      RunShellCommand(ShellQuote(KORVALIN_MINGW_OBJDUMP) + " -p " + ShellQuote(path));
  EXPECT_EQ(dump.status, 0) << dump.output;
  return dump.output;
}

// Lines of the dump, each without leading blanks.
std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    line.erase(0, line.find_first_not_of(" \t"));
    lines.push_back(line);
  }
  return lines;
}

// The names in the export name table: the lines "[   i] Name" that follow
// "[Ordinal/Name Pointer] Table" up to the next blank line.
std::set<std::string> ExportedNames(const std::string& headers) {
  std::set<std::string> names;
  bool inNameTable = false;
  for (const std::string& line : TrimmedLines(headers)) {
    if (line.rfind("[Ordinal/Name Pointer] Table", 0) == 0) {
      inNameTable = true;
    } else if (inNameTable && line.empty()) {
      inNameTable = false;
    } else if (inNameTable && line[0] == '[') {
      names.insert(line.substr(line.find(']') + 2));
    }
  }
  return names;
}

// The DLLs named in the import table, in upper case.
std::set<std::string> ImportedDlls(const std::string& headers) {
  const std::string label = "DLL Name: ";
  std::set<std::string> dlls;
  for (std::string line : TrimmedLines(headers)) {
    if (line.rfind(label, 0) != 0) continue;
    line = line.substr(label.size());
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    dlls.insert(line);
  }
  return dlls;
}

bool FileContains(const std::string& path, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return bytes.find(text) != std::string::npos;
}

TEST(DllImage, IsA64BitWindowsDll) {
  const std::string headers = DllHeaders();
  EXPECT_NE(headers.find("file format pei-x86-64"), std::string::npos) << headers.substr(0, 400);
  EXPECT_NE(headers.find("(PE32+)"), std::string::npos);
}

TEST(DllImage, ExportsExactlyTheTwoEntryPointsUndecorated) {
  const std::set<std::string> expected{ScatterEntryPointName, ParamNamesEntryPointName};
  EXPECT_EQ(ExportedNames(DllHeaders()), expected);
}

TEST(DllImage, NeedsOnlyKernel32AndTheCRuntime) {
  // libgcc, libstdc++ and winpthread are linked in, so none of their DLLs appear.
  const std::set<std::string> expected{"KERNEL32.DLL", "MSVCRT.DLL"};
  EXPECT_EQ(ImportedDlls(DllHeaders()), expected);
}

TEST(DllImage, KorvalinExeNeedsOnlyDllsEveryWindowsHas) {
  // The C++ runtime, threads, cairo, pixman, libpng and zlib are linked in;
  // cairo's win32 back end draws and measures text with GDI and USER; the
  // SHA-256 of a set's input files comes from BCrypt (every Windows since Vista).
  const std::set<std::string> systemDlls{"KERNEL32.DLL", "MSVCRT.DLL",   "GDI32.DLL",
                                         "USER32.DLL",   "ADVAPI32.DLL", "BCRYPT.DLL"};
  const std::set<std::string> imported = ImportedDlls(DllHeaders(KORVALIN_WINDOWS_TOOL));
  EXPECT_TRUE(imported.count("KERNEL32.DLL") == 1 && imported.count("MSVCRT.DLL") == 1);
  for (const std::string& dll : imported) EXPECT_EQ(systemDlls.count(dll), 1u) << dll;
}

TEST(DllImage, NamesTableFilesWithBackslashes) {
  // Windows opens a path with either separator, so a run cannot tell them
  // apart; the fixed text in the image can.
  EXPECT_TRUE(FileContains(KORVALIN_WINDOWS_DLL, "\\QVX\\Korvalin_48207"));
  EXPECT_FALSE(FileContains(KORVALIN_WINDOWS_DLL, "/QVX/Korvalin_48207"));
}

}  // namespace
}  // namespace korvalin::testing
