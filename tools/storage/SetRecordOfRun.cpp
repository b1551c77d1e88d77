/*
 * Fills the fields of a new record known from the running process alone: version, current UTC time
 * and command line.
 */
#include "storage/SetRecordOfRun.h"

#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "KorvalinVersion.h"
#include "storage/CommandLine.h"

namespace korvalin {

SetRecord RecordOfThisRun() {
  SetRecord record;
  record.tool = std::string("korvalin ") + ProjectVersion;
  record.made = UtcTimeNow();
  record.command = ThisProcessCommandLine();
  return record;
}

std::string UtcTimeNow() {
  // std::time counts whole seconds, so the stamp never has a fraction.
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::time(nullptr)));
}

}  // namespace korvalin
