// The file operations of a set's replacement run one by one as numbered
// steps, each first shown to a hook. Tests give a hook that kills the
// process, or fails the operation, at a chosen step; without one the steps
// simply run.
#pragma once

#include <functional>
#include <string>

#include "storage/DurableFiles.h"
#include "common/ToolResult.h"

namespace korvalin {

// A file operation about to run: its number from 1, what it does and the path it acts on.
struct FileStep {
  int number;
  std::string what;
  std::string path;
};

// Shown each step before it runs; an error returned fails the step with that
// reason instead of running it. Shown once more, as "done", after the last.
using FileStepHook = std::function<ToolStatus(const FileStep&)>;

class FileSteps {
 public:
  explicit FileSteps(FileStepHook hook) : hook_(std::move(hook)) {}

  // Runs OPERATION, which does WHAT to PATH, as the next step.
  ToolStatus Run(const std::string& what, const std::string& path,
                 const std::function<ToolStatus()>& operation);

  // Shows the hook that every step has run.
  void Finish();

 private:
  FileStepHook hook_;
  int count_ = 0;
};

}  // namespace korvalin
