/*
 * Scans command output for each "RMS difference " marker and parses the number right after it,
 * keeping every percentage in printed order.
 */
#include "ComparisonOutput.h"

namespace korvalin::testing {

std::vector<double> PrintedRmsPercents(const std::string& out) {
  const std::string marker = "RMS difference ";
  std::vector<double> percents;
  for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1))
    percents.push_back(std::stod(out.substr(at + marker.size())));
  return percents;
}

}  // namespace korvalin::testing
