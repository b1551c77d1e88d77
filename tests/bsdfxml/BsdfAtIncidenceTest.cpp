// A function fixed at one incidence (its patches, its mirror images found
// once) gives the function's own value to the bit, toward every direction:
// on patch and band bounds, where shares split, as anywhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "korvalin/bsdfxml/BsdfFunction.h"
#include "korvalin/bsdfxml/BsdfXmlFile.h"
#include "KlemsTestFiles.h"

namespace korvalin::bsdfxml {
namespace {

using testing::FullBands;
using testing::KlemsFileStyle;
using testing::KlemsXml;

const double TestDeg = std::acos(-1.0) / 180.0;

Direction Toward(double thetaDeg, double phiDeg) {
  const double theta = thetaDeg * TestDeg;
  const double phi = phiDeg * TestDeg;
  return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

// Directions on the Full basis's band bounds (5, 15, ... degrees) and patch
// bounds in azimuth (half a patch from its centre), at the pole, in the
// four quadrants, and at random.
std::vector<Direction> Directions() {
  std::vector<Direction> directions{{0.0, 0.0, 1.0}};
  for (const double theta : {5.0, 10.0, 15.0, 25.0, 35.0, 45.0, 55.0, 65.0, 75.0, 89.0})
    for (const double phi : {0.0, 11.25, 22.5, 37.0, 67.5, 90.0, 112.5, 157.5, 180.0, -22.5,
                             -90.0, -157.5, 200.0, 292.5})
      directions.push_back(Toward(theta, phi));
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> theta(0.0, 90.0), phi(-180.0, 180.0);
  for (int k = 0; k < 2000; ++k) directions.push_back(Toward(theta(random), phi(random)));
  return directions;
}

// An asymmetric Klems matrix: every B[o][i] differs, so a wrong patch shows.
std::unique_ptr<BsdfFunction> AsymmetricKlems() {
  const std::string text = KlemsXml(FullBands(), KlemsFileStyle{}, [](int o, int i) {
    return 0.01 + 0.001 * o + 0.0001 * ((3 * i) % 17);
  });
  auto file = ReadBsdfXmlText(text, "asymmetric.xml");
  EXPECT_TRUE(file) << file.error();
  auto bsdf = ReadBsdfFunction(*file, file->blocks[0]);
  EXPECT_TRUE(bsdf) << bsdf.error();
  return std::move(bsdf).value();
}

// The first transmission block of a sample file.
std::unique_ptr<BsdfFunction> SampleFunction(const char* name) {
  auto file = ReadBsdfXmlFile(std::string(KORVALIN_BSDF_XML_DIR) + "/" + name);
  EXPECT_TRUE(file) << file.error();
  for (const ScatteringBlock& block : file->blocks)
    if (IsTransmission(block.direction)) {
      auto bsdf = ReadBsdfFunction(*file, block);
      EXPECT_TRUE(bsdf) << bsdf.error();
      return std::move(bsdf).value();
    }
  ADD_FAILURE() << name << ": no transmission block";
  return nullptr;
}

std::unique_ptr<BsdfFunction> Tree3() { return SampleFunction("pyradiance_t3_tt3.xml"); }
std::unique_ptr<BsdfFunction> Tree4() { return SampleFunction("ignis_simple_tensor_trans.xml"); }

struct FunctionCase {
  const char* name;
  std::unique_ptr<BsdfFunction> (*make)();
};

const FunctionCase Cases[] = {
    {"klems", AsymmetricKlems},
    {"klems symmetrized", [] { return SymmetrizedFunction(AsymmetricKlems()); }},
    {"TensorTree3", Tree3},
    {"TensorTree3 symmetrized", [] { return SymmetrizedFunction(Tree3()); }},
    {"TensorTree4", Tree4},
    {"TensorTree4 symmetrized", [] { return SymmetrizedFunction(Tree4()); }},
};

TEST(BsdfAtIncidence, GivesTheFunctionsValueToTheBit) {
  const std::vector<Direction> outs = Directions();
  // Incidences on band bounds (5 and 15 degrees take two bands), on a patch's
  // azimuth bound (22.5 degrees in the second band), and inside patches.
  const std::vector<Direction> ins{{0.0, 0.0, 1.0}, Toward(5.0, 0.0),   Toward(5.0, 22.5),
                                   Toward(10.0, 45.0), Toward(15.0, 30.0), Toward(20.0, 90.0),
                                   Toward(33.0, -140.0)};
  for (const FunctionCase& c : Cases) {
    const std::unique_ptr<BsdfFunction> function = c.make();
    ASSERT_TRUE(function) << c.name;
    for (const Direction& in : ins) {
      const std::unique_ptr<BsdfAtIncidence> fixed = function->AtIncidence(in);
      int lit = 0;
      for (const Direction& out : outs) {
        const double expected = function->Value(in, out);
        lit += expected > 0.0;
        ASSERT_EQ(fixed->Value(out), expected)
            << c.name << " in (" << in.l << ", " << in.m << ", " << in.n << ") out (" << out.l
            << ", " << out.m << ", " << out.n << ")";
      }
      EXPECT_GT(lit, 100) << c.name << ": the directions must reach the data";
    }
  }
}

}  // namespace
}  // namespace korvalin::bsdfxml
