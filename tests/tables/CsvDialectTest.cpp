// CSV files as spreadsheets write them: a UTF-8 byte-order mark, semicolons
// with decimal commas, Windows line ends; each reader takes them, says so
// when the separator is not the comma, and names the line whose format
// contradicts the rest of its file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::tables {
namespace {

const std::string Bom = "\xEF\xBB\xBF";

// What a reader made of a text: the numbers it read in order, its errors and its notes.
struct Read {
  std::vector<double> numbers;
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

Read ReadProfile(const std::string& text) {
  std::istringstream input(text);
  const ProfileReading reading = ParseProfileCsv(input, "in.csv");
  Read read{{}, reading.errors, reading.notes};
  for (std::size_t i = 0; i < reading.curve.angles.size(); ++i)
    read.numbers.insert(read.numbers.end(),
                        {reading.curve.angles[i], reading.curve.intensities[i]});
  return read;
}

Read ReadMeasured(const std::string& text) {
  std::istringstream input(text);
  const MeasuredCsvReading reading = ParseMeasuredCsv(input, "in.csv");
  Read read{{}, reading.errors, reading.notes};
  for (const auto& incidence : reading.incidences) {
    read.numbers.insert(read.numbers.end(), {incidence.theta, incidence.phi});
    read.numbers.insert(read.numbers.end(), incidence.grid.values.begin(),
                        incidence.grid.values.end());
  }
  return read;
}

const std::vector<double> ProfileNumbers = {0, 1, 10.5, 0.25};
const std::vector<double> MeasuredNumbers = {5, 30, 1, 0.25};

TEST(CsvDialect, EachReaderTakesWhatSpreadsheetsWrite) {
  const std::string note =
      "in.csv is semicolon-separated with decimal commas (told from its line {}); read as such";
  struct Case {
    const char* name;
    Read (*read)(const std::string&);
    std::string text;
    std::vector<double> expected;  // empty: refused with `message`
    std::string message;           // the first error, or the note for a file read
  };
  const std::vector<Case> cases = {
      {"profile, commas", ReadProfile, "0,1\n10.5,0.25\n", ProfileNumbers, ""},
      {"profile, byte-order mark and header", ReadProfile,
       Bom + "angle,intensity\n0,1\n10.5,0.25\n", ProfileNumbers, ""},
      {"profile, byte-order mark before numbers", ReadProfile, Bom + "0,1\n10.5,0.25\n",
       ProfileNumbers, ""},
      {"profile, semicolons", ReadProfile, "0;1\n10,5;0,25\n", ProfileNumbers,
       fmt::format(note, 1)},
      {"profile, semicolons, mark, header, CRLF", ReadProfile,
       Bom + "angle;intensity\r\n0;1\r\n10,5 ; 0,25\r\n", ProfileNumbers, fmt::format(note, 1)},
      {"profile, semicolons after a blank line", ReadProfile, "\n  \n0;1\n10,5;0,25\n",
       ProfileNumbers, fmt::format(note, 3)},
      {"profile, a comma line among semicolons",
       ReadProfile,
       "0;1\n10.5,0.25\n",
       {},
       "in.csv line 2: no semicolon, but the file is semicolon-separated with decimal commas (as "
       "its "
       "line 1 shows)"},
      {"profile, a decimal point among semicolons",
       ReadProfile,
       "0;1\n10.5;0,25\n",
       {},
       "in.csv line 2: a decimal point, but the file is semicolon-separated with decimal commas"},
      {"profile, a semicolon among commas",
       ReadProfile,
       "angle,intensity\n0,1\n10,5;0,25\n",
       {},
       "in.csv line 3: a semicolon, but the file is comma-separated with decimal points (as its "
       "line 1 "
       "shows)"},
      {"profile, two decimal commas",
       ReadProfile,
       "0;1\n10,5,5;0,25\n",
       {},
       "in.csv line 2: angle '10,5,5' is not a finite number"},
      {"profile, a mark that is not first",
       ReadProfile,
       "0,1\n" + Bom + "10.5,0.25\n",
       {},
       "in.csv line 2: angle '" + Bom + "10.5' is not a finite number"},
      {"measured, byte-order mark", ReadMeasured,
       Bom + "theta_in,phi_in,polar,azimuth,value\n5,30,0,0,1\n5,30,1,0,0.25\n", MeasuredNumbers,
       ""},
      {"measured, semicolons, CRLF", ReadMeasured,
       Bom + "theta_in;phi_in;polar;azimuth;value\r\n5;30;0;0;1\r\n5;30;1;0;0,25\r\n",
       MeasuredNumbers, fmt::format(note, 1)},
      {"measured, a comma line among semicolons",
       ReadMeasured,
       "theta_in;phi_in;polar;azimuth;value\n5;30;0;0;1\n5,30,1,0,0.25\n",
       {},
       "in.csv line 3: no semicolon, but the file is semicolon-separated"},
      {"measured, a semicolon line among commas",
       ReadMeasured,
       "theta_in,phi_in,polar,azimuth,value\n5,30,0,0,1\n5;30;1;0;0,25\n",
       {},
       "in.csv line 3: a semicolon, but the file is comma-separated"},
      {"measured, header with semicolons, numbers with commas",
       ReadMeasured,
       "theta_in;phi_in;polar;azimuth;value\n5,30,0,0,1\n",
       {},
       "in.csv line 2: no semicolon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = c.read(c.text);
    if (c.expected.empty()) {
      ASSERT_FALSE(read.errors.empty());
      EXPECT_EQ(read.errors.front().substr(0, c.message.size()), c.message) << read.errors.front();
      EXPECT_TRUE(read.numbers.empty());
      continue;
    }
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    EXPECT_EQ(read.numbers, c.expected);
    EXPECT_EQ(read.notes,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

// `tables make` and `tables show --compare` read a spreadsheet's export as they
// read the plain file: the same tables and figures, with a note on the separator.
TEST(CsvDialect, MakeAndShowReadASpreadsheetExport) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  std::ofstream(d + "/plain.csv") << "angle,intensity\n0,1\n5,0.5\n10,0.0625\n20,0\n";
  std::ofstream(d + "/sheet.csv") << Bom +
                                         "angle;intensity\r\n0;1\r\n5;0,5\r\n10;0,0625\r\n20;0\r\n";
  ASSERT_EQ(testing::RunKorvalinShell(
                fmt::format("tables make --model gaussian --fwhm 10 --out '{}/set'", d))
                .exitStatus,
            0);
  const auto plain =
      testing::RunKorvalinShell(fmt::format("tables show '{0}/set' --compare '{0}/plain.csv'", d));
  const auto sheet =
      testing::RunKorvalinShell(fmt::format("tables show '{0}/set' --compare '{0}/sheet.csv'", d));
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  ASSERT_EQ(sheet.exitStatus, 0) << sheet.err;
  const auto made = testing::RunKorvalinShell(
      fmt::format("tables make --model profile --csv-a '{0}/sheet.csv' --out '{0}/sheet-set'", d));
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_NE(made.err.find("note: " + d + "/sheet.csv is semicolon-separated with decimal commas"),
            std::string::npos)
      << made.err;
  ASSERT_EQ(testing::RunKorvalinShell(
                fmt::format(
                    "tables make --model profile --csv-a '{0}/plain.csv' --out '{0}/plain-set'", d))
                .exitStatus,
            0);
  for (const int table : {101, 507})
    EXPECT_EQ(testing::FileContent(fmt::format("{}/sheet-set/QVX/Korvalin_48207{}.bin", d, table)),
              testing::FileContent(fmt::format("{}/plain-set/QVX/Korvalin_48207{}.bin", d, table)));
  const auto figures = [](std::string out, const std::string& file) {
    return out.replace(out.find(file), file.size(), "FILE");
  };
  EXPECT_EQ(figures(sheet.out, "sheet.csv"), figures(plain.out, "plain.csv"));
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(sheet.err.find("note: " + d + "/sheet.csv is semicolon-separated with decimal commas"),
            std::string::npos)
      << sheet.err;
}

}  // namespace
}  // namespace korvalin::tables
