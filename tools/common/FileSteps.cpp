/*
 * Runs each file operation as a numbered step that an optional hook may refuse with a reason,
 * which becomes the error. Finish reports step count plus one as "done".
 */
#include "common/FileSteps.h"

#include <fmt/format.h>

namespace korvalin {

FileProblem FileSteps::Run(const std::string& what, const std::string& path,
                           const std::function<FileProblem()>& operation) {
  ++count_;
  if (hook_)
    if (auto reason = hook_(FileStep{count_, what, path}))
      return fmt::format("{}: cannot {}: {}", path, what, *reason);
  return operation();
}

void FileSteps::Finish() {
  if (hook_) (void)hook_(FileStep{count_ + 1, "done", ""});
}

}  // namespace korvalin
