#include "korvalin/cli/PathChecks.h"

#include <filesystem>
#include <system_error>

#include "storage/PathText.h"

namespace korvalin::cli {
namespace {

namespace fs = std::filesystem;

// What a file that is neither a regular file, a folder nor a pipe is, in a message.
const char* KindOfSpecialFile(fs::file_type type) {
  switch (type) {
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// What is wrong with reading `path` as a file; empty when nothing. A pipe the
// user names (a FIFO, or a shell's <(...)) is read as it comes; a device such
// as /dev/zero would never end, and is refused before a byte is read.
std::string InputFileProblem(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return path + ": no such file";
  if (fs::is_directory(status)) return path + " is a folder: give a file";
  if (!fs::is_regular_file(status) && !fs::is_fifo(status))
    return path + " is " + KindOfSpecialFile(status.type()) + ": give a file";
  return {};
}

// What is wrong with writing the file `path`; empty when nothing.
std::string OutputFileProblem(const std::string& path) {
  if (path.empty()) return "the file name is empty";
  std::error_code error;
  if (fs::is_directory(path, error)) return path + " is a folder: give a file name";
  const fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) return {};
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status))
    return path + ": no such folder " + PathText(folder) + "; create it or write elsewhere";
  if (!fs::is_directory(status)) return path + ": " + PathText(folder) + " is not a folder";
  return {};
}

}  // namespace

CLI::Validator ExistingFileCheck() { return CLI::Validator(InputFileProblem, "FILE"); }

CLI::Validator NewFileCheck() { return CLI::Validator(OutputFileProblem, "FILE"); }

}  // namespace korvalin::cli
