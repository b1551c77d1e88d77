/*
 * Models Klems bases independently of the reader and writes and reads back the XML the tests use.
 * A basis is a list of bands, each with polar bounds in degrees and a patch count. Patches are
 * numbered band by band outward from the pole, and patch j of a band is centred on azimuth 360 j /
 * n. BandOf turns a global patch number into its band and its index within that band, and the
 * theta, phi and lambda helpers build on it.
 */
#include "KlemsTestFiles.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "support/CommandRun.h"

namespace korvalin::testing {
namespace {

const double TestPi = std::acos(-1.0);
const double TestDeg = TestPi / 180.0;

// Subtracts band counts until patch fits, leaving patch as the index within its band: Full patch
// 12 loses 1 and then 8, giving index 3 of band 2. Patch must be below the total count.
int BandOf(const std::vector<TestBand>& bands, int& patch) {
  int band = 0;
  while (patch >= bands[band].patches) patch -= bands[band++].patches;
  return band;
}

int FirstPatch(const std::vector<TestBand>& bands, int band) {
  int first = 0;
  for (int b = 0; b < band; ++b) first += bands[b].patches;
  return first;
}

// The pole's band is centred at 0, not halfway to its upper bound.
double Centre(const TestBand& band) { return band.lower == 0 ? 0.0 : 0.5 * (band.lower + band.upper); }

int PatchAt(const std::vector<TestBand>& bands, int band, double phi) {
  const int n = bands[band].patches;
  const double width = 360.0 / n;
  // Adding half a width makes patch j cover phi within half a width of 360 j / n, and adding 720
  // keeps fmod positive for phi above -720. With 8 patches (width 45), phi -20 gives 2.5 / 45 and
  // so j 0, while phi 30 gives 52.5 / 45 and so j 1. Taking j % n wraps a floor that rounds up to
  // n.
  const int j = static_cast<int>(std::floor(std::fmod(phi + 0.5 * width + 720.0, 360.0) / width));
  return FirstPatch(bands, band) + j % n;
}

}  // namespace

std::vector<TestBand> FullBands() {
  return {{0, 5, 1},   {5, 15, 8},  {15, 25, 16}, {25, 35, 20}, {35, 45, 24},
          {45, 55, 24}, {55, 65, 24}, {65, 75, 16}, {75, 90, 12}};
}

std::vector<TestBand> HalfBands() {
  return {{0, 6.5, 1},     {6.5, 19.5, 8},  {19.5, 32.5, 12}, {32.5, 45.5, 16},
          {45.5, 58.5, 20}, {58.5, 71.5, 12}, {71.5, 90, 8}};
}

std::vector<TestBand> QuarterBands() {
  return {{0, 9, 1}, {9, 27, 8}, {27, 45, 12}, {45, 63, 12}, {63, 90, 8}};
}

int TestPatchCount(const std::vector<TestBand>& bands) {
  int count = 0;
  for (const auto& band : bands) count += band.patches;
  return count;
}

double TestPatchTheta(const std::vector<TestBand>& bands, int patch) {
  return Centre(bands[BandOf(bands, patch)]);
}

double TestPatchPhi(const std::vector<TestBand>& bands, int patch) {
  const int band = BandOf(bands, patch);
  // Here patch is already the index within the band, so Full patch 12 gives 360 * 3 / 16 = 67.5.
  return 360.0 * patch / bands[band].patches;
}

double TestPatchLambda(const std::vector<TestBand>& bands, int patch) {
  const TestBand& band = bands[BandOf(bands, patch)];
  const double lo = std::cos(band.lower * TestDeg);
  const double hi = std::cos(band.upper * TestDeg);
  // The band's projected solid angle, the integral of cos theta over its solid angle, which is pi
  // (sin^2 upper - sin^2 lower), split evenly among its patches.
  return TestPi * (lo * lo - hi * hi) / band.patches;
}

// The patches of band `band` at phi with weight w: one, or two with w / 2
// each where phi lies on the bound between them.
void AddPatchesAt(const std::vector<TestBand>& bands, int band, double phi, double w,
                  std::vector<std::pair<int, double>>& patches) {
  const double width = 360.0 / bands[band].patches;
  const double steps = (phi + 0.5 * width) / width;
  // A whole number of steps means phi lies on a bound between two patches, so nudging phi by 1e-6
  // degree either way picks the patch on each side. A single-patch band has no such bound.
  if (bands[band].patches > 1 && std::fabs(steps - std::round(steps)) < 1e-9) {
    patches.push_back({PatchAt(bands, band, phi + 1e-6), 0.5 * w});
    patches.push_back({PatchAt(bands, band, phi - 1e-6), 0.5 * w});
    return;
  }
  patches.push_back({PatchAt(bands, band, phi), w});
}

std::vector<std::pair<int, double>> TestIncidentPatches(const std::vector<TestBand>& bands,
                                                        double theta, double phi) {
  std::vector<std::pair<int, double>> patches;
  for (int band = 0; band < static_cast<int>(bands.size()); ++band) {
    // On a lower bound, t is the bound's distance from the previous band's centre over the
    // distance between the centres. For Full at theta 15, the centres are 10 and 20, so t = 0.5.
    // At theta 5, the pole's centre of 0 also gives t = 0.5.
    if (band > 0 && std::fabs(theta - bands[band].lower) < 1e-9) {
      const double t = (bands[band].lower - Centre(bands[band - 1])) /
                       (Centre(bands[band]) - Centre(bands[band - 1]));
      AddPatchesAt(bands, band - 1, phi, 1.0 - t, patches);
      AddPatchesAt(bands, band, phi, t, patches);
      return patches;
    }
    if (theta < bands[band].upper) {
      AddPatchesAt(bands, band, phi, 1.0, patches);
      return patches;
    }
  }
  // Theta at or past the last upper bound, such as 90, gets no patches.
  return patches;
}

std::string KlemsXml(const std::vector<TestBand>& bands, const KlemsFileStyle& style,
                     const std::function<double(int, int)>& value, int count) {
  const int n = TestPatchCount(bands);
  // A smaller count writes a truncated block.
  if (count < 0) count = n * n;
  std::string blocks;
  if (style.basisBlocks)
    for (const auto& band : bands)
      blocks += fmt::format(
          "<AngleBasisBlock><Theta>{}</Theta><nPhis>{}</nPhis><ThetaBounds><LowerTheta>{}"
          "</LowerTheta><UpperTheta>{}</UpperTheta></ThetaBounds></AngleBasisBlock>\n",
          Centre(band), band.patches, band.lower, band.upper);
  std::string data;
  for (int k = 0; k < count; ++k) {
    const int first = k / n;
    const int second = k % n;
    // Columns: k = o N + i; Rows: k = i N + o.
    const double v = style.structure == "Rows" ? value(second, first) : value(first, second);
    data += fmt::format("{:.9g}", v);
    // A newline follows every valuesPerLine values and the separator follows the others, so the
    // data always ends with one of the two.
    data += (k + 1) % style.valuesPerLine == 0 ? "\n" : style.separator;
  }
  return fmt::format(
      "{}<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<WindowElement xmlns=\"http://windows.lbl.gov\">\n<WindowElementType>System"
      "</WindowElementType>\n<Optical><Layer><Material><Name>test</Name></Material>\n"
      "<DataDefinition><IncidentDataStructure>{}</IncidentDataStructure>\n<AngleBasis>"
      "<AngleBasisName>{}</AngleBasisName>\n{}</AngleBasis></DataDefinition>\n"
      "<WavelengthData><LayerNumber>System</LayerNumber><Wavelength unit=\"Integral\">{}"
      "</Wavelength>\n<WavelengthDataBlock><WavelengthDataDirection>{}"
      "</WavelengthDataDirection>\n<ColumnAngleBasis>{}</ColumnAngleBasis><RowAngleBasis>{}"
      "</RowAngleBasis><ScatteringDataType>BTDF</ScatteringDataType>\n<ScatteringData>\n{}"
      "</ScatteringData></WavelengthDataBlock></WavelengthData></Layer></Optical>"
      "</WindowElement>\n",
      style.before, style.structure, style.basisName, blocks, style.wavelength, style.direction,
      style.basisName, style.basisName, data);
}

void WriteText(const std::string& path, const std::string& text) {
  // Written in binary so the text's newlines stay as they are; a failure to open is silent.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace korvalin::testing

namespace korvalin::testing {

std::map<std::string, std::string> RecordOf(const std::string& directory) {
  std::map<std::string, std::string> values;
  // A key that appears twice keeps its last value.
  for (const auto& entry : ReadRecordText(FileContent(RecordFilePath(directory))).entries)
    values[entry.key] = entry.value;
  return values;
}

std::vector<double> ScatteringValues(const std::string& text) {
  const std::size_t start = text.find("<ScatteringData>");
  const std::size_t end = text.find("</ScatteringData>");
  std::vector<double> values;
  if (start == std::string::npos || end == std::string::npos) return values;
  // 16 is the length of "<ScatteringData>".
  const std::string data = text.substr(start + 16, end - start - 16);
  const char* at = data.c_str();
  char* next = nullptr;
  // Stops at the first text that strtod cannot read as a number. Commas, spaces, newlines and tabs
  // between values are skipped.
  for (double v = std::strtod(at, &next); next != at; v = std::strtod(at, &next)) {
    values.push_back(v);
    at = next;
    while (*at == ',' || *at == ' ' || *at == '\n' || *at == '\t') ++at;
  }
  return values;
}

int TestPatchOfDirection(const std::vector<TestBand>& bands, double l, double m, double n) {
  // Angles are in degrees. The last band takes any theta beyond its upper bound, so -1 comes back
  // only when bands is empty.
  const double theta = std::atan2(std::hypot(l, m), n) * 180.0 / std::acos(-1.0);
  const double phi = std::atan2(m, l) * 180.0 / std::acos(-1.0);
  for (int band = 0; band < static_cast<int>(bands.size()); ++band)
    if (theta < bands[band].upper || band + 1 == static_cast<int>(bands.size()))
      return PatchAt(bands, band, phi);
  return -1;
}

}  // namespace korvalin::testing
