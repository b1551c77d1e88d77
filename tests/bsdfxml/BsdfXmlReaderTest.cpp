// The reader's pieces: the concentric map between the disk and the square,
// and tensor trees read and looked up as the format orders their dimensions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "korvalin/bsdfxml/BsdfFunction.h"
#include "korvalin/bsdfxml/BsdfXmlFile.h"
#include "korvalin/bsdfxml/Hemisphere.h"
#include "korvalin/bsdfxml/TensorTree.h"

namespace korvalin::bsdfxml {
namespace {

const double TestDeg = std::acos(-1.0) / 180.0;

// The map keeps area: the square's points with max(|2s-1|, |2t-1|) below r
// (a share r^2 of the square) land within radius r (a share r^2 of the disk),
// and the two maps undo each other.
TEST(ConcentricMap, KeepsAreaAndInvertsItself) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int k = 0; k < 10000; ++k) {
    const SquarePoint q{uniform(generator), uniform(generator)};
    const DiskPoint p = DiskOfSquare(q);
    const double ring = std::max(std::fabs(2 * q.s - 1), std::fabs(2 * q.t - 1));
    ASSERT_NEAR(std::hypot(p.x, p.y), ring, 1e-12);
    const SquarePoint back = SquareOfDisk(p);
    ASSERT_NEAR(back.s, q.s, 1e-12);
    ASSERT_NEAR(back.t, q.t, 1e-12);
  }
  // The axes: +x to the middle of the right side, +y to the middle of the top.
  EXPECT_NEAR(SquareOfDisk({1.0, 0.0}).s, 1.0, 1e-15);
  EXPECT_NEAR(SquareOfDisk({0.0, 1.0}).t, 1.0, 1e-15);
}

// Child n of a branch covers the upper half of dimension k where bit k of n is
// set; a leaf's last dimension runs fastest.
TEST(TensorTreeOrder, BranchBitsAndLeafCellsFollowTheFormat) {
  std::string text = "{";
  for (int n = 0; n < 16; ++n)
    text += n == 5 ? " { 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 }" : " { " + std::to_string(100 + n) + " }";
  text += " }";
  auto tree = TensorTree::Parse(text, 4, 1);
  ASSERT_TRUE(tree) << tree.error();
  // Bits 0 and 2: upper halves of dimensions 0 and 2.
  const double inChild5[4] = {0.55, 0.05, 0.55, 0.05};
  const double inChild8[4] = {0.25, 0.25, 0.25, 0.75};
  EXPECT_EQ(tree->ValueAt(inChild8), 108.0);
  EXPECT_EQ(tree->ValueAt(inChild5), 1.0);
  // Within child 5 (a 2^4 grid): upper half of the last dimension is cell 1, of the first cell 8.
  const double lastUpper[4] = {0.6, 0.1, 0.6, 0.4};
  const double firstUpper[4] = {0.9, 0.1, 0.6, 0.1};
  EXPECT_EQ(tree->ValueAt(lastUpper), 2.0);
  EXPECT_EQ(tree->ValueAt(firstUpper), 9.0);
  // The integral over the last two dimensions at fixed (0.55, 0.05), bits 0
  // and 1 of the child being 1 and 0: children 1, 5 (its cells 0 to 3 there),
  // 9 and 13 share the area, a quarter each.
  const double expected = 0.25 * (101 + (1 + 2 + 3 + 4) / 4.0 + 109 + 113);
  EXPECT_NEAR(tree->IntegralOverLastTwo(inChild5), expected, 1e-12);
}

// TensorTree3 turns the outgoing direction so that the incidence lies at
// azimuth 0, where light going straight on lands at s = 0.5 + 0.5 sin(theta):
// a tree holding light only there sends it straight on at any incidence
// azimuth, and none to the mirror image through the normal.
TEST(TensorTreeOrder, IsotropicTreeSendsLightStraightOnAtEveryAzimuth) {
  // A leaf grid of 8 cells a side: incidence cell i (s_in), outgoing (s, t).
  std::string values;
  for (int i = 0; i < 8; ++i)
    for (int s = 0; s < 8; ++s)
      for (int t = 0; t < 8; ++t) {
        const bool straightOn = (i == 3 && s == 4) || (i == 2 && s == 5);
        values += straightOn && (t == 3 || t == 4) ? " 2" : " 0";
      }
  const std::string xml =
      "<WindowElement><Optical><Layer><DataDefinition><IncidentDataStructure>TensorTree3"
      "</IncidentDataStructure></DataDefinition><WavelengthData><Wavelength>Visible"
      "</Wavelength><WavelengthDataBlock><WavelengthDataDirection>Transmission Front"
      "</WavelengthDataDirection><ScatteringData>{" +
      values + " }</ScatteringData></WavelengthDataBlock></WavelengthData></Layer></Optical>"
               "</WindowElement>";
  auto file = ReadBsdfXmlText(xml, "tree.xml");
  ASSERT_TRUE(file) << file.error();
  auto bsdf = ReadBsdfFunction(*file, file->blocks[0]);
  ASSERT_TRUE(bsdf) << bsdf.error();
  for (const double phi : {0.0, 30.0, 90.0, 200.0}) {
    const double theta = 10.0 * TestDeg;
    const Direction in{std::sin(theta) * std::cos(phi * TestDeg),
                       std::sin(theta) * std::sin(phi * TestDeg), std::cos(theta)};
    const Direction back{-in.l, -in.m, in.n};
    EXPECT_EQ((*bsdf)->Value(in, in), 2.0) << phi;
    EXPECT_EQ((*bsdf)->Value(in, back), 0.0) << phi;
  }
}

}  // namespace
}  // namespace korvalin::bsdfxml
