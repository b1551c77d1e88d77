// Reading what `korvalin tables show --compare` prints.
#pragma once

#include <string>
#include <vector>

namespace korvalin::testing {

// The percentages of every "RMS difference X% of the peak" in the output, in order.
std::vector<double> PrintedRmsPercents(const std::string& out);

}  // namespace korvalin::testing
