// libFuzzer target: the XML BSDF reader. The first byte chooses what the rest
// is: a whole file (read, each block made into a BSDF and evaluated), the
// ScatteringData of a tensor tree of 3 or 4 dimensions, or a Klems block's
// numbers. Any input gets a value or a message, never a crash, a hang or a
// read out of bounds; a BSDF read is never negative nor NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "korvalin/bsdfxml/BsdfFunction.h"
#include "korvalin/bsdfxml/BsdfXmlFile.h"
#include "korvalin/bsdfxml/DataText.h"
#include "korvalin/bsdfxml/TensorTree.h"

namespace {

using namespace korvalin;
using namespace korvalin::bsdfxml;

// Stops the run when a value the reader hands out breaks its contract.
void Require(bool holds) {
  if (!holds) std::abort();
}

// A few incident and outgoing directions of the +z hemisphere.
const Direction Directions[] = {
    {0.0, 0.0, 1.0}, {0.3, 0.1, std::sqrt(0.9)}, {-0.2, 0.4, std::sqrt(0.8)}, {0.0, -0.99, 0.141}};

void Evaluate(const BsdfFunction& bsdf) {
  for (const Direction& in : Directions) {
    const double tau = bsdf.Transmittance(in);
    Require(tau >= 0.0 && std::isfinite(tau));
    for (const Direction& out : Directions) {
      const double value = bsdf.Value(in, out);
      Require(value >= 0.0 && std::isfinite(value));
    }
  }
}

void ReadWholeFile(const std::string& text) {
  auto file = ReadBsdfXmlText(text, "fuzz.xml");
  if (!file) return;
  for (const ScatteringBlock& block : file->blocks) {
    auto bsdf = ReadBsdfFunction(*file, block);
    if (bsdf) Evaluate(**bsdf);
  }
}

void ReadTree(const std::string& text, int dims) {
  auto tree = TensorTree::Parse(text, dims, 1);
  if (!tree) return;
  const double corners[2][4] = {{0.0, 0.3, 0.99, 0.5}, {1.0, 0.5, 0.0, 0.7}};
  for (const auto& point : corners) {
    Require(tree->ValueAt(point) >= 0.0);
    Require(tree->IntegralOverLastTwo(point) >= 0.0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      ReadWholeFile(text);
      break;
    case 1:
      ReadTree(text, 3);
      break;
    case 2:
      ReadTree(text, 4);
      break;
    default:
      (void)DataTokens(text, 1);
  }
  return 0;
}
