/*
 * Numbers each step before the hook sees it; a hook's error skips the operation and comes back
 * prefixed with the path and action. Finish shows "done" numbered one past the last step.
 */
#include "storage/FileSteps.h"

#include <fmt/format.h>

namespace korvalin {

ToolStatus FileSteps::Run(const std::string& what, const std::string& path,
                          const std::function<ToolStatus()>& operation) {
  ++count_;
  if (hook_)
    if (const ToolStatus shown = hook_(FileStep{count_, what, path}); !shown)
      return ToolError{fmt::format("{}: cannot {}: {}", path, what, shown.error())};
  return operation();
}

void FileSteps::Finish() {
  if (hook_) (void)hook_(FileStep{count_ + 1, "done", ""});
}

}  // namespace korvalin
