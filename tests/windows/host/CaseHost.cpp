// The case host: stands in for the ray tracer. It loads the scattering library
// by file name, finds its two entry points by name, runs every command of a
// case file against it and writes one result line per call:
//
//   scatter RESULT L M N SLOT10 SLOT12 CHANGED   slots 4 to 6, 10 and 12 after the call
//                                                as 16 hex digits of their bits, and the
//                                                number of other bytes of the array
//                                                (directory text included) it changed
//   caption P RESULT BYTES                       the 32-byte caption buffer in hex
//   hook REASON RESULT                           the load/unload hook's answer
//
// Usage: korvalin-case-host LIBRARY CASES RESULTS
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "CallDataArray.h"
#include "CaseFile.h"
#include "ScatterLibrary.h"
#include "base/EntryPoints.h"
#include "base/ScatterConstants.h"

namespace korvalin {
namespace {

constexpr unsigned char CanaryByte = 0xA5;  // fills every byte before a call
constexpr char UnterminatedTextByte = 'x';  // every byte of a directory text with no NUL
constexpr std::size_t CaptionBufferBytes = 32;
constexpr int UsageError = 2;

// The data array of one call as the host hands it over.
struct DataArray {
  double slots[DataArraySlots];
};

// The directory text of every following call: a text that fits with its NUL,
// or 400 bytes with no NUL among them.
struct DirectoryText {
  std::string text;
  bool unterminated = false;
};

// Bytes 2000 to 2399 as the directory command in force leaves them.
void WriteDirectoryText(DataArray& data, const DirectoryText& directory) {
  if (directory.unterminated) {
    std::memset(DirectoryTextBytes(data.slots), UnterminatedTextByte, TableDirectoryBytes);
  } else {
    WriteTableDirectory(data.slots, directory.text);  // fits: checked when it was read
  }
}

// A data array whose every byte is the canary, apart from the call's inputs.
DataArray MakeDataArray(const ScatterCommand& call, const DirectoryText& directory) {
  DataArray data;
  std::memset(&data, CanaryByte, sizeof data);
  WriteIncidentDirection(data.slots, Direction{call.l, call.m, call.n});
  WriteSurfaceNormal(data.slots, Direction{call.nl, call.nm, call.nn});
  WriteSeed(data.slots, call.seed);
  WriteTransmissionParameter(data.slots, call.transmission);
  WriteDirectoryText(data, directory);
  return data;
}

// Slots the library writes: the direction and the two outputs.
bool IsOutputSlot(int slot) {
  return (slot >= DirectionSlot && slot < DirectionSlot + 3) || slot == UnitOutputSlot ||
         slot == TransmissionOutputSlot;
}

// Bytes outside the output slots that differ between the two arrays.
int ChangedInputBytes(const DataArray& before, const DataArray& after) {
  int changed = 0;
  for (int slot = 0; slot < DataArraySlots; ++slot) {
    if (IsOutputSlot(slot)) continue;
    const auto* a = reinterpret_cast<const unsigned char*>(&before.slots[slot]);
    const auto* b = reinterpret_cast<const unsigned char*>(&after.slots[slot]);
    for (std::size_t i = 0; i < sizeof(double); ++i) changed += a[i] != b[i];
  }
  return changed;
}

std::string RunScatter(const ScatterLibrary& library, const ScatterCommand& call,
                       const DirectoryText& directory) {
  const DataArray before = MakeDataArray(call, directory);
  DataArray data = before;
  const std::int32_t result = library.scatter(data.slots);
  std::string line = "scatter " + std::to_string(result);
  const Direction direction = ReadScatteredDirection(data.slots);
  for (double value : {direction.l, direction.m, direction.n, ReadUnitOutput(data.slots),
                       ReadHandedBackTransmission(data.slots)})
    line += " " + DoubleToBits(value);
  return line + " " + std::to_string(ChangedInputBytes(before, data));
}

// The buffer's bytes as lower-case hex, two digits each.
std::string BytesToHex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "0123456789abcdef"[bytes[i] >> 4];
    text += "0123456789abcdef"[bytes[i] & 0xF];
  }
  return text;
}

std::string RunCaption(const ScatterLibrary& library, int parameter) {
  unsigned char buffer[CaptionBufferBytes];
  std::memset(buffer, CanaryByte, sizeof buffer);
  buffer[0] = static_cast<unsigned char>(parameter);
  const std::int32_t result = library.paramNames(reinterpret_cast<char*>(buffer));
  return "caption " + std::to_string(parameter) + " " + std::to_string(result) + " " +
         BytesToHex(buffer, sizeof buffer);
}

// Runs every command of the case file, writing result lines. False, with a
// message naming the file and line, at the first line that cannot be run.
bool RunCases(const ScatterLibrary& library, const std::string& casesPath, std::istream& cases,
              std::ostream& results) {
  DirectoryText directory;
  int lineNumber = 0;
  for (std::string line; std::getline(cases, line);) {
    ++lineNumber;
    const std::string where = casesPath + ":" + std::to_string(lineNumber) + ": ";
    const ParsedCaseLine parsed = ParseCaseLine(line);
    if (parsed.error) {
      std::cerr << where << *parsed.error << "\n";
      return false;
    }
    if (!parsed.command) continue;
    const CaseCommand& command = *parsed.command;
    if (const auto* text = std::get_if<DirectoryCommand>(&command)) {
      if (!DirectoryTextFits(text->text.size())) {
        std::cerr << where << "directory text of " << text->text.size()
                  << " characters has no room for its NUL (use directory-unterminated)\n";
        return false;
      }
      directory = DirectoryText{text->text, false};
    } else if (std::holds_alternative<UnterminatedDirectoryCommand>(command)) {
      directory = DirectoryText{"", true};
    } else if (const auto* call = std::get_if<ScatterCommand>(&command)) {
      results << RunScatter(library, *call, directory) << "\n";
    } else if (const auto* caption = std::get_if<CaptionCommand>(&command)) {
      results << RunCaption(library, caption->parameter) << "\n";
    } else {
      for (bool threadAttach : {true, false}) {
        const auto answer = CallLoadUnloadHook(library, threadAttach);
        if (!answer) {
          std::cerr << where << "this platform's libraries have no load/unload hook\n";
          return false;
        }
        results << "hook " << answer->reason << " " << answer->result << "\n";
      }
    }
  }
  return true;
}

int RunHost(const std::string& libraryName, const std::string& casesPath,
            const std::string& resultsPath) {
  std::ifstream cases(casesPath);
  if (!cases) {
    std::cerr << casesPath << ": cannot open the case file\n";
    return UsageError;
  }
  std::ofstream results(resultsPath, std::ios::binary);  // the same "\n" line ends everywhere
  if (!results) {
    std::cerr << resultsPath << ": cannot create the results file\n";
    return UsageError;
  }
  auto opened = OpenScatterLibrary(libraryName);
  if (const auto* failure = std::get_if<std::string>(&opened)) {
    std::cerr << *failure << "\n";
    return 1;
  }
  ScatterLibrary& library = std::get<ScatterLibrary>(opened);
  const bool ran = RunCases(library, casesPath, cases, results);
  const auto closeFailure = CloseScatterLibrary(library);
  if (closeFailure) std::cerr << libraryName << ": " << *closeFailure << "\n";
  results.close();
  if (!results) {
    std::cerr << resultsPath << ": write failed\n";
    return 1;
  }
  if (!ran) return UsageError;
  return closeFailure ? 1 : 0;
}

}  // namespace
}  // namespace korvalin

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr
        << "usage: korvalin-case-host LIBRARY CASES RESULTS\n"
           "  LIBRARY  file name of the scattering library, as given to LoadLibrary or dlopen\n"
           "  CASES    case file to run; RESULTS  file of result lines to write\n";
    return korvalin::UsageError;
  }
  return korvalin::RunHost(argv[1], argv[2], argv[3]);
}
