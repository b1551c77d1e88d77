// Klems files written by the tests, and the Klems Full basis as the tests
// know it, apart from the reader's own: band bounds and patch counts, the
// patch of an incidence, the projected solid angle of a patch.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvalin::testing {

// One band of a basis: its polar bounds in degrees and its patch count.
struct TestBand {
  double lower;
  double upper;
  int patches;
};

std::vector<TestBand> FullBands();
std::vector<TestBand> HalfBands();
std::vector<TestBand> QuarterBands();

// The number of patches.
int TestPatchCount(const std::vector<TestBand>& bands);

// The polar angle at the centre of a patch's band (0 for the pole's), and its azimuth 360 j / n.
double TestPatchTheta(const std::vector<TestBand>& bands, int patch);
double TestPatchPhi(const std::vector<TestBand>& bands, int patch);

// pi (cos^2 lower - cos^2 upper) / n for the band of `patch`.
double TestPatchLambda(const std::vector<TestBand>& bands, int patch);

// The incident patches of an incidence (theta, phi) with their weights: the
// patch holding it, or on a band's lower bound the patches of both bands at
// phi, weighed linearly between the bands' centres; on a patch's azimuth
// bound the two patches half and half.
std::vector<std::pair<int, double>> TestIncidentPatches(const std::vector<TestBand>& bands,
                                                        double theta, double phi);

// How a test Klems file is written.
struct KlemsFileStyle {
  std::string structure = "Columns";        // or "Rows"
  std::string basisName = "LBNL/Klems Full";
  bool basisBlocks = true;                  // write the AngleBasisBlocks
  std::string separator = " ";              // between values
  int valuesPerLine = 145;
  std::string before;                       // text before "<?xml"
  std::string direction = "Transmission Front";
  std::string wavelength = "Visible";
};

// A Klems file whose block holds B[o][i] = value(o, i), in the order the
// structure says, with `count` values (all the basis needs when negative).
std::string KlemsXml(const std::vector<TestBand>& bands, const KlemsFileStyle& style,
                     const std::function<double(int, int)>& value, int count = -1);

// Writes TEXT to PATH.
void WriteText(const std::string& path, const std::string& text);

}  // namespace korvalin::testing

namespace korvalin::testing {

// The entries of the record of the set made in DIRECTORY, by key.
std::map<std::string, std::string> RecordOf(const std::string& directory);

// The values of the first ScatteringData of an XML text, in file order.
std::vector<double> ScatteringValues(const std::string& text);

// The patch of `bands` holding a direction of the +z hemisphere.
int TestPatchOfDirection(const std::vector<TestBand>& bands, double l, double m, double n);

}  // namespace korvalin::testing
