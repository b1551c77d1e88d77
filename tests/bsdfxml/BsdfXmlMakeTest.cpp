// `korvalin tables make --model bsdf-xml` end to end: every public sample file
// is made into a set or refused for a named reason; each node's transmittance
// in the record against a sum over the file's values computed here; the clear
// glass's polar quantiles at normal incidence against their closed form; bad
// files refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "KlemsTestFiles.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "common/TableSetRead.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "tables/ScatterTable.h"

namespace korvalin::testing {
namespace {

const std::string SampleDir = KORVALIN_BSDF_XML_DIR;
const double TestDeg = std::acos(-1.0) / 180.0;

// True when DIRECTORY does not exist or holds nothing.
bool NothingWritten(const std::string& directory) {
  return !std::filesystem::exists(directory) || std::filesystem::is_empty(directory);
}

CommandRun MakeFromXml(const std::string& xml, const std::string& out, const std::string& more = "") {
  return RunKorvalinShell(
      fmt::format("tables make --model bsdf-xml --xml '{}' {} --tables '{}'", xml, more, out));
}

// ---- the public sample files ------------------------------------------------

struct SampleCase {
  const char* name;
  const char* file;
  const char* options;
  bool made;
  std::vector<const char*> message;  // what a refusal says
};

void PrintTo(const SampleCase& c, std::ostream* out) { *out << c.name; }

class SampleFile : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleFile, IsMadeIntoASetThatPassesCheckOrRefusedForANamedReason) {
  const SampleCase& c = GetParam();
  const TemporaryDirectory directory;
  const std::string out = directory.path() + "/set";
  const CommandRun run = MakeFromXml(SampleDir + "/" + c.file, out, c.options);
  if (!c.made) {
    EXPECT_EQ(run.exitStatus, 1) << run.Output();
    for (const char* part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
    EXPECT_TRUE(NothingWritten(out));
    return;
  }
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const CommandRun check = RunKorvalinShell(fmt::format("tables check '{}'", out));
  EXPECT_EQ(check.exitStatus, 0) << check.Output();
  const auto record = RecordOf(out);
  for (int row = 0; row < TableCount; ++row)
    EXPECT_EQ(record.count(fmt::format("transmittance {}", TableNumberOfRow(row))), 1u);
  EXPECT_EQ(record.count("transmission for the host"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, SampleFile,
    ::testing::Values(
        SampleCase{"clear_glass", "pyradiance_clear_klems_window.xml", "", true, {}},
        SampleCase{"clear_glass_solar_back", "pyradiance_clear_klems_window.xml",
                   "--wavelength Solar --block 'Transmission Back'", true, {}},
        SampleCase{"comma_separated", "ignis_simple_klems_through_front_trans.xml", "", true, {}},
        SampleCase{"tree4_default_block",
                   "ignis_simple_tensor_trans.xml",
                   "",
                   false,
                   {"no block \"Transmission Front\"", "Transmission Back (Visible)"}},
        SampleCase{"tree4_back", "ignis_simple_tensor_trans.xml", "--block 'Transmission Back'",
                   true, {}},
        SampleCase{"tree3_default_block",
                   "pyradiance_t3_tt3.xml",
                   "",
                   false,
                   {"Reflection Back (Visible), Transmission Back (Visible)"}},
        // Isotropic, its through-peak in the tree's cell on one side of the pole.
        SampleCase{"tree3_isotropic", "pyradiance_t3_tt3.xml", "--block 'Transmission Back'",
                   true, {}},
        SampleCase{"tree3_symmetrized", "pyradiance_t3_tt3.xml",
                   "--block 'Transmission Back' --symmetrize", true, {}},
        SampleCase{"reflection_only",
                   "radiance_testBSDF_tt3.xml",
                   "",
                   false,
                   {"no transmission block", "Reflection Back (Visible)"}},
        SampleCase{"reflection_block_asked",
                   "pyradiance_clear_klems_window.xml",
                   "--block 'Reflection Front'",
                   false,
                   {"only transmission blocks"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- transmittance at the nodes against the file's values -------------------

struct TransmittanceCase {
  const char* name;
  std::vector<TestBand> (*bands)();
  KlemsFileStyle style;
};

void PrintTo(const TransmittanceCase& c, std::ostream* out) { *out << c.name; }

class NodeTransmittance : public ::testing::TestWithParam<TransmittanceCase> {};

// B[o][i] = (1 + 0.3 cos 2 phi_i)(1 + theta_i / 50) w(band of o): the same
// outgoing shape at every incidence (symmetric), the transmittance varying
// with the incidence's band and azimuth, so that reading incident for
// outgoing, or the wrong patch of a node, changes the figures.
TEST_P(NodeTransmittance, RecordHoldsEachNodesSumOverTheFilesValues) {
  const TransmittanceCase& c = GetParam();
  const std::vector<TestBand> bands = c.bands();
  auto value = [&](int o, int i) {
    return (1.0 + 0.3 * std::cos(2.0 * TestPatchPhi(bands, i) * TestDeg)) *
           (1.0 + TestPatchTheta(bands, i) / 50.0) * 0.05 * (1.0 + TestPatchTheta(bands, o) / 30.0);
  };
  const TemporaryDirectory directory;
  const std::string xml = directory.path() + "/file.xml";
  WriteText(xml, KlemsXml(bands, c.style, value));
  const std::string out = directory.path() + "/set";
  const CommandRun run = MakeFromXml(xml, out);
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const auto record = RecordOf(out);
  const int n = TestPatchCount(bands);
  double sum = 0.0;
  for (int row = 0; row < TableCount; ++row) {
    const double theta = 5.0 * (row / 7);
    const double phi = 15.0 * (row % 7);
    double tau = 0.0;
    for (const auto& [patch, weight] : TestIncidentPatches(bands, theta, phi))
      for (int o = 0; o < n; ++o) tau += weight * value(o, patch) * TestPatchLambda(bands, o);
    sum += tau;
    const std::string key = fmt::format("transmittance {}", TableNumberOfRow(row));
    ASSERT_EQ(record.count(key), 1u) << key;
    EXPECT_NEAR(std::stod(record.at(key)), tau, 6e-5) << key;
  }
  EXPECT_NEAR(std::stod(record.at("transmission for the host")), std::min(1.0, sum / TableCount),
              6e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Klems, NodeTransmittance,
    ::testing::Values(
        TransmittanceCase{"columns_commas_text_before", FullBands,
                          KlemsFileStyle{"Columns", "LBNL/Klems Full", true, ", ", 30,
                                         "exported by a tool\n"}},
        TransmittanceCase{"rows_tabs", FullBands,
                          KlemsFileStyle{"Rows", "LBNL/Klems Full", true, "\t", 145, ""}},
        TransmittanceCase{"half_by_name", HalfBands,
                          KlemsFileStyle{"Rows", "LBNL/Klems Half", false, " ", 77, ""}},
        TransmittanceCase{"quarter_by_name", QuarterBands,
                          KlemsFileStyle{"Columns", "LBNL/Klems Quarter", false, " ", 41, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the clear glass at normal incidence -------------------------------------

// Clear glass sends normal light into the pole's patch alone, where B is
// constant: the light per solid angle falls as cos G within 5 degrees, so
// the share within G is sin^2 G / sin^2 5 and P[j] = asin(sqrt(j/100) sin 5).
TEST(ClearGlass, QuantilesAtNormalIncidenceAreTheClosedForm) {
  const TemporaryDirectory directory;
  const std::string out = directory.path() + "/set";
  const CommandRun run =
      MakeFromXml(SampleDir + "/pyradiance_clear_klems_window.xml", out, "--entries quantiles");
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const auto tables = ReadTableSet(out);
  ASSERT_TRUE(tables) << tables.error();
  const ScatterTable& normal = (*tables)[0];
  for (int j = 0; j < 100; ++j) {
    const double exact = std::asin(std::sqrt(j / 100.0) * std::sin(5.0 * TestDeg)) / TestDeg;
    EXPECT_NEAR(normal.PolarQuantiles[j], exact, 0.01) << "P[" << j << "]";
  }
  // The light ends in a step at 5 degrees, which the builder's knots (under
  // 0.05 degrees apart there) place to within their spacing.
  EXPECT_NEAR(normal.PolarQuantiles[100], 5.0, 0.05);
}

// ---- what a reader must not trip over ---------------------------------------------

// A comment half way through the values, as an editor may leave: every value
// is read, and the set is the one made without it.
TEST(XmlData, ACommentAmongTheValuesLeavesEveryValueRead) {
  const TemporaryDirectory directory;
  const std::string text =
      KlemsXml(FullBands(), {}, [](int o, int i) { return 0.05 + 0.001 * ((o + i) % 7); });
  std::size_t middle = text.find("<ScatteringData>");
  for (int line = 0; line < 73; ++line) middle = text.find('\n', middle) + 1;
  const std::string plain = directory.path() + "/plain.xml";
  const std::string commented = directory.path() + "/commented.xml";
  WriteText(plain, text);
  WriteText(commented, text.substr(0, middle) + "<!-- half way -->\n" + text.substr(middle));
  const CommandRun fromPlain = MakeFromXml(plain, directory.path() + "/plain");
  ASSERT_EQ(fromPlain.exitStatus, 0) << fromPlain.Output();
  const CommandRun fromCommented = MakeFromXml(commented, directory.path() + "/commented");
  ASSERT_EQ(fromCommented.exitStatus, 0) << fromCommented.Output();
  auto plainRecord = RecordOf(directory.path() + "/plain");
  auto commentedRecord = RecordOf(directory.path() + "/commented");
  for (const char* key : {"transmittance 101", "transmittance 507", "asymmetry"})
    EXPECT_EQ(commentedRecord[key], plainRecord[key]) << key;
}

// Values of 1e100: the transmittance pi 1e100 is given in four significant
// digits, in the warning and in the record alike.
TEST(XmlData, AHugeTransmittanceIsWrittenInFourDigits) {
  const TemporaryDirectory directory;
  const std::string xml = directory.path() + "/huge.xml";
  WriteText(xml, KlemsXml(FullBands(), {}, [](int, int) { return 1e100; }));
  const CommandRun run = MakeFromXml(xml, directory.path() + "/set");
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  EXPECT_NE(run.err.find("exceeds 1 at 35 of the 35 nodes (up to 3.142e+100, tables 101 "),
            std::string::npos)
      << run.err;
  auto record = RecordOf(directory.path() + "/set");
  EXPECT_EQ(record["transmittance 101"], "3.142e+100");
  EXPECT_EQ(record["transmission for the host"], "1.0000");
}

// ---- bad input ------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::function<void(const std::string& path)> write;
  const char* options;
  std::vector<const char*> message;
};

std::string TreeXml(const std::string& structure, const std::string& data) {
  return fmt::format(
      "<?xml version=\"1.0\"?><WindowElement><Optical><Layer><DataDefinition>"
      "<IncidentDataStructure>{}</IncidentDataStructure></DataDefinition><WavelengthData>"
      "<Wavelength>Visible</Wavelength><WavelengthDataBlock><WavelengthDataDirection>"
      "Transmission Front</WavelengthDataDirection><AngleBasis>LBNL/Shirley-Chiu</AngleBasis>"
      "<ScatteringData>{}</ScatteringData></WavelengthDataBlock></WavelengthData></Layer>"
      "</Optical></WindowElement>",
      structure, data);
}

// A tree of `depth` nested branches down one corner, every other child a leaf.
std::string DeepTree(int depth) {
  std::string text = "{ 0.1 }";
  for (int level = 0; level < depth; ++level) {
    std::string branch = "{ " + text;
    for (int child = 1; child < 16; ++child) branch += " { 0.1 }";
    text = branch + " }";
  }
  return text;
}

auto Constant(double v) {
  return [v](int, int) { return v; };
}

// TEXT with the first FROM replaced by TO.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The Klems file of constant 0.1 with the first FROM in it replaced by TO.
auto KlemsWith(const std::string& from, const std::string& to) {
  return [from, to](const std::string& p) {
    WriteText(p, Replaced(KlemsXml(FullBands(), {}, Constant(0.1)), from, to));
  };
}

// The Klems file of constant 0.1 with its WavelengthData given twice.
void WriteBlockTwice(const std::string& p) {
  const std::string text = KlemsXml(FullBands(), {}, Constant(0.1));
  const std::size_t start = text.find("<WavelengthData>");
  const std::string end = "</WavelengthData>";
  const std::size_t stop = text.find(end) + end.size();
  WriteText(p, text.substr(0, stop) + "\n" + text.substr(start, stop - start) + text.substr(stop));
}

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFile, IsRefusedInAFewLinesNamingWhyAndNothingIsWritten) {
  const BadCase& c = GetParam();
  const TemporaryDirectory directory;
  const std::string xml = directory.path() + "/bad.xml";
  c.write(xml);
  const std::string out = directory.path() + "/set";
  const CommandRun run = MakeFromXml(xml, out, c.options);
  EXPECT_EQ(run.exitStatus, 1) << run.Output();
  for (const char* part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
  EXPECT_TRUE(NothingWritten(out));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadFile,
    ::testing::Values(
        BadCase{"truncated_matrix",
                [](const std::string& p) {
                  WriteText(p, KlemsXml(FullBands(), {}, Constant(0.1), 145 * 145 - 30));
                },
                "",
                {"Transmission Front (Visible) holds 20995 values", "145 x 145 = 21025"}},
        BadCase{
            "missing_wavelength",
            [](const std::string& p) { WriteText(p, KlemsXml(FullBands(), {}, Constant(0.1))); },
            "--wavelength Solar",
            {"no block \"Transmission Front\" at wavelength \"Solar\"",
             "the file has: Transmission Front (Visible)"}},
        BadCase{"not_a_number",
                [](const std::string& p) {
                  std::string text = KlemsXml(FullBands(), {}, Constant(0.1));
                  text.replace(text.find("0.1 0.1"), 3, "0.1x");
                  WriteText(p, text);
                },
                "",
                {"\"0.1x\" is not a number"}},
        BadCase{"asymmetric_klems",
                [](const std::string& p) {
                  // Light only into the patches of positive y.
                  WriteText(p, KlemsXml(FullBands(), {}, [](int o, int) {
                              const double phi = TestPatchPhi(FullBands(), o);
                              return phi > 0.0 && phi < 180.0 ? 0.2 : 0.0;
                            }));
                },
                "",
                {"not symmetric", "mirrored across the x axis", "--symmetrize"}},
        BadCase{
            "broken_braces",
            [](const std::string& p) { WriteText(p, TreeXml("TensorTree4", "{ { 0.1 } { 0.2 }")); },
            "",
            {"TensorTree4"}},
        BadCase{
            "leaf_of_wrong_size",
            [](const std::string& p) { WriteText(p, TreeXml("TensorTree3", "{ 0.1 0.2 0.3 }")); },
            "",
            {"a leaf of 3 values"}},
        BadCase{"tree_too_deep",
                [](const std::string& p) { WriteText(p, TreeXml("TensorTree4", DeepTree(14))); },
                "",
                {"deeper than 12"}},
        BadCase{"unknown_structure",
                [](const std::string& p) { WriteText(p, TreeXml("Matrix", "1")); },
                "",
                {"IncidentDataStructure \"Matrix\""}},
        BadCase{"random_bytes",
                [](const std::string& p) {
                  std::string bytes;
                  unsigned state = 12345;
                  for (int k = 0; k < 5000; ++k) {
                    state = state * 1103515245u + 12345u;
                    bytes += static_cast<char>(state >> 23);
                  }
                  WriteText(p, "<" + bytes);
                },
                "",
                {"bad.xml"}},
        BadCase{"missing_nphis",
                KlemsWith("<nPhis>8</nPhis>", ""),
                "",
                {"bad.xml: line 8: AngleBasisBlock 2 has no nPhis\n"}},
        BadCase{"fractional_nphis",
                KlemsWith("<nPhis>8</nPhis>", "<nPhis>8.5</nPhis>"),
                "",
                {"bad.xml: line 8: AngleBasisBlock 2 has nPhis \"8.5\", not a whole number of "
                 "patches\n"}},
        BadCase{"odd_nphis",
                KlemsWith("<nPhis>8</nPhis>", "<nPhis>7</nPhis>"),
                "",
                {"bad.xml: angle basis \"LBNL/Klems Full\": AngleBasisBlock 2 (line 8) has nPhis "
                 "7: 1, or an even "
                 "count up to 3600\n"}},
        BadCase{"two_signs",
                KlemsWith("0.1 0.1", "+-1 0.1"),
                "",
                {"bad.xml: block Transmission Front: line 21: \"+-1\" is not a number\n"}},
        BadCase{"declared_entity",
                [](const std::string& p) {
                  const std::string text = KlemsXml(FullBands(), {}, Constant(0.1));
                  const std::size_t root = text.find("<WindowElement");
                  WriteText(p, Replaced(text.substr(0, root) +
                                            "<!DOCTYPE WindowElement [<!ENTITY v \"0.1\">]>" +
                                            text.substr(root),
                                        "0.1 0.1", "&v; 0.1"));
                },
                "",
                {"bad.xml: its DOCTYPE declares entities (<!ENTITY ...>); korvalin reads XML BSDF "
                 "files "
                 "without them\n"}},
        BadCase{"empty_column_basis",
                KlemsWith("<ColumnAngleBasis>LBNL/Klems Full</ColumnAngleBasis>",
                          "<ColumnAngleBasis></ColumnAngleBasis>"),
                "",
                {"bad.xml: line 20: block Transmission Front (Visible): missing column basis: its "
                 "ColumnAngleBasis names none\n"}},
        BadCase{"block_given_twice",
                WriteBlockTwice,
                "",
                {"bad.xml: lines 20 and 170: two blocks Transmission Front (Visible); the file "
                 "does not "
                 "say which one holds the data\n"}},
        BadCase{
            "no_light",
            [](const std::string& p) { WriteText(p, KlemsXml(FullBands(), {}, Constant(0.0))); },
            "",
            {"bad.xml: line 20: block Transmission Front (Visible) sends no light at any of the 35 "
             "nodes\n"}},
        BadCase{"two_gigabytes",
                [](const std::string& p) {
                  WriteText(p, "<");
                  std::filesystem::resize_file(p, 2ull * 1024 * 1024 * 1024);
                },
                "",
                {"2147483648 bytes, above the 256 MB"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the symmetry check on trees built by hand -----------------------------------

// Clear glass as a tree of one leaf of 16 cells a side, symmetric by
// construction: TensorTree4 sends each incident cell's light into the outgoing
// cell of the same place; TensorTree3 sends the light of each incidence row
// into the cells where light going straight on lands, (0.5 + 0.5 sin theta,
// 0.5), the two cells either side of t = 0.5 alike. At normal incidence the
// light lies in a cell beside the pole (on the corner of four cells), which a
// mirror moves to the next cell.
constexpr int ClearCells = 16;

std::string TreeLeaf(int dims, const std::function<double(const std::vector<int>&)>& value) {
  std::string text = "{";
  std::vector<int> index(dims, 0);
  int count = 1;
  for (int d = 0; d < dims; ++d) count *= ClearCells;
  for (int k = 0; k < count; ++k) {
    for (int d = dims - 1, rest = k; d >= 0; --d, rest /= ClearCells) index[d] = rest % ClearCells;
    const double v = value(index);
    text += v == 0.0 ? " 0" : fmt::format(" {:.6g}", v);
  }
  return text + " }";
}

// B of a cell holding 0.9 of the light, of projected solid angle pi / 256 (TensorTree4)
// or of two such cells (TensorTree3).
std::string ClearTree4() {
  const double b = 0.9 * ClearCells * ClearCells / std::acos(-1.0);
  return TreeLeaf(4, [&](const std::vector<int>& i) { return i[0] == i[2] && i[1] == i[3] ? b : 0.0; });
}

std::string ClearTree3() {
  const double b = 0.45 * ClearCells * ClearCells / std::acos(-1.0);
  return TreeLeaf(3, [&](const std::vector<int>& i) {
    const bool lowerHalf = i[0] < ClearCells / 2;
    const bool through = i[1] == ClearCells - 1 - i[0] && (i[2] == 7 || i[2] == 8);
    return lowerHalf && through ? b : 0.0;
  });
}

// Blinds as a tree: whatever the incidence, the light leaves into the quarter
// of the square of largest t (toward +y), never toward -y.
std::string BlindsTree4() {
  return TreeLeaf(4, [](const std::vector<int>& i) { return i[3] >= 12 ? 0.2 : 0.0; });
}

TEST(SymmetryCheck, JudgesTheLightNotOneCell) {
  struct Case {
    const char* name;
    const char* structure;
    std::string (*tree)();
    bool made;
  };
  const Case cases[] = {{"clear glass, TensorTree4", "TensorTree4", ClearTree4, true},
                        {"clear glass, TensorTree3", "TensorTree3", ClearTree3, true},
                        {"blinds, TensorTree4", "TensorTree4", BlindsTree4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryDirectory directory;
    const std::string xml = directory.path() + "/tree.xml";
    WriteText(xml, TreeXml(c.structure, c.tree()));
    const std::string out = directory.path() + "/set";
    const CommandRun run = MakeFromXml(xml, out);
    if (!c.made) {
      EXPECT_EQ(run.exitStatus, 1) << run.Output();
      EXPECT_NE(run.err.find("not symmetric"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("mirrored across the x axis"), std::string::npos) << run.err;
      EXPECT_TRUE(NothingWritten(out));
      continue;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.Output();
    const auto record = RecordOf(out);
    ASSERT_EQ(record.count("asymmetry"), 1u);
    EXPECT_EQ(record.at("asymmetry").rfind("0.0000 at table", 0), 0u) << record.at("asymmetry");
    EXPECT_NEAR(std::stod(record.at("transmittance 101")), 0.9, 1e-4);
  }
}

}  // namespace
}  // namespace korvalin::testing
