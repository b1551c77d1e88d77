/*
 * Checks that Linux and Windows result lines for the same cases agree. Each line is split into
 * whitespace-separated words. A line that is not an eight-word "scatter" line must match its
 * partner as whole text. A scatter line must agree word for word except for the three direction
 * components, which are decoded from their bit text and may differ by at most DirectionTolerance.
 * CompareResults counts scatter calls, records each disagreeing pair with both texts, and keeps a
 * tally and maximum of directions that differ only within tolerance. ParseScatterResult reads a
 * single scatter line using the same word layout.
 */
#include "ResultComparison.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "CaseFile.h"

namespace korvalin::testing {
namespace {

constexpr int ScatterResultWords = 8;  // "scatter", result, l, m, n, slot 10, slot 12, changed
// Words 2, 3 and 4 hold l, m and n; ParseScatterResult also reads the next two words, slots 10 and
// 12, from this offset.
constexpr int FirstDirectionWord = 2;

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool IsScatterLine(const std::vector<std::string>& words) {
  return words.size() == ScatterResultWords && words[0] == "scatter";
}

// How far apart two components written as bits are: 0 when the bits agree,
// infinity when either is not a number or they are not numbers at all.
double ComponentDifference(const std::string& a, const std::string& b) {
  // Identical bit texts return 0 before decoding, so two NaNs with the same bits count as equal.
  if (a == b) return 0.0;
  const auto x = DoubleFromBits(a);
  const auto y = DoubleFromBits(b);
  // Returning infinity makes any NaN or undecodable component fail the tolerance test in
  // CompareResults.
  if (!x || !y || std::isnan(*x) || std::isnan(*y)) return INFINITY;
  return std::fabs(*x - *y);
}

// Whether every word but the direction components agrees exactly.
bool SameExceptDirection(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Both vectors hold eight words here, because the only caller runs this after both lines pass
  // IsScatterLine.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool direction = i >= FirstDirectionWord && i < FirstDirectionWord + 3;
    if (!direction && a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

ResultComparison CompareResults(const std::vector<std::string>& linuxLines,
                                const std::vector<std::string>& windowsLines) {
  ResultComparison comparison;
  // A count difference is recorded, but the loop still compares the lines both sides have; extra
  // lines on either side are not listed one by one.
  if (linuxLines.size() != windowsLines.size())
    comparison.mismatches.push_back("Linux wrote " + std::to_string(linuxLines.size()) +
                                    " result lines, Windows " +
                                    std::to_string(windowsLines.size()));
  for (std::size_t i = 0; i < linuxLines.size() && i < windowsLines.size(); ++i) {
    const std::string where = "result " + std::to_string(i + 1) + "\n  Linux:   " + linuxLines[i] +
                              "\n  Windows: " + windowsLines[i];
    const auto linuxWords = SplitWords(linuxLines[i]);
    const auto windowsWords = SplitWords(windowsLines[i]);
    // If either side is not a scatter line, the pair must match character for character, spacing
    // included.
    if (!IsScatterLine(linuxWords) || !IsScatterLine(windowsWords)) {
      if (linuxLines[i] != windowsLines[i]) comparison.mismatches.push_back(where);
      continue;
    }
    ++comparison.scatterCalls;
    if (!SameExceptDirection(linuxWords, windowsWords)) {
      comparison.mismatches.push_back(where);
      continue;
    }
    double largest = 0.0;
    for (int c = FirstDirectionWord; c < FirstDirectionWord + 3; ++c)
      largest = std::fmax(largest, ComponentDifference(linuxWords[c], windowsWords[c]));
    // For example, a largest difference of 3e-13 is counted as differing in bits, 0 counts as
    // bit-identical and adds nothing, and 2e-12 is a mismatch.
    if (!(largest <= DirectionTolerance)) {
      comparison.mismatches.push_back(where);
    } else if (largest > 0.0) {
      ++comparison.directionsDifferingInBits;
      comparison.largestDirectionDifference =
          std::fmax(comparison.largestDirectionDifference, largest);
    }
  }
  return comparison;
}

ScatterResult ParseScatterResult(const std::string& line) {
  const auto words = SplitWords(line);
  // Value-initialised, so a line that is not a scatter line yields all zeros.
  ScatterResult parsed{};
  if (!IsScatterLine(words)) {
    ADD_FAILURE() << "not a scatter result: " << line;
    return parsed;
  }
  double values[5] = {};
  for (int i = 0; i < 5; ++i) {
    const auto value = DoubleFromBits(words[FirstDirectionWord + i]);
    if (!value) ADD_FAILURE() << "not 16 hex digits: " << words[FirstDirectionWord + i];
    // An undecodable word is stored as NaN after the failure is recorded, so the remaining words
    // are still parsed.
    values[i] = value.value_or(NAN);
  }
  // std::stoi throws if the result word or the changed-bytes word is not an integer.
  parsed.result = std::stoi(words[1]);
  parsed.l = values[0];
  parsed.m = values[1];
  parsed.n = values[2];
  parsed.unitOutput = values[3];
  parsed.transmissionOutput = values[4];
  parsed.changedBytes = std::stoi(words[7]);
  return parsed;
}

}  // namespace korvalin::testing
