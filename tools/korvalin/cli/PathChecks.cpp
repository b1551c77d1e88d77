#include "korvalin/cli/PathChecks.h"

#include <filesystem>
#include <system_error>

#include "storage/PathText.h"

namespace korvalin::cli {
namespace {

namespace fs = std::filesystem;

// What is wrong with reading `path` as a file; empty when nothing.
std::string InputFileProblem(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return path + ": no such file";
  if (fs::is_directory(status)) return path + " is a folder: give a file";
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
