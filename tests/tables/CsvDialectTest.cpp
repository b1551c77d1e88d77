// CSV files as spreadsheets and instruments write them: a UTF-8 byte-order
// mark, semicolons with decimal commas, tabs, quoted fields, a leading +,
// headers in any case, # comments, Windows or old Mac line ends; each reader
// takes them, says so when the separator is not the comma, and names the line
// whose format contradicts the rest of its file. What cannot be read (UTF-16,
// NUL bytes, an open quote) is refused in one line naming the file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/FitFile.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::tables {
namespace {

const std::string Bom = "\xEF\xBB\xBF";

// What a reader made of a text: the numbers it read in order, its errors and its notes.
struct Read {
  // Everything a reader produced, flattened in reading order, so one vector equality checks both
  // the values and their order for either reader.
  std::vector<double> numbers;
  // The reader's problem messages, copied unchanged, so cases can compare them whole or by prefix.
  std::vector<std::string> errors;
  // Informational lines that come with a successful read, such as the note naming a semicolon or
  // tab dialect.
  std::vector<std::string> notes;
};

// Flattens the profile into angle, intensity pairs: rows 0,1 and 10.5,0.25 give {0, 1, 10.5,
// 0.25}, which is ProfileNumbers; indexing intensities by the angle index relies on both vectors
// having equal length.
Read ReadProfile(const std::string& text) {
  std::istringstream input(text);
  const ProfileReading reading = ParseProfileCsv(input, "in.csv");
  Read read{{}, reading.errors, reading.notes};
  for (std::size_t i = 0; i < reading.curve.angles.size(); ++i)
    read.numbers.insert(read.numbers.end(),
                        {reading.curve.angles[i], reading.curve.intensities[i]});
  return read;
}

// The scans here are a few degrees across, said to be degrees: unsaid, so
// small a scan would be refused as looking like radians.
MeasuredCsvOptions InDegrees() {
  // Declares the angle unit outright, so the reader does not judge the unit from how small the
  // scan's angles are.
  MeasuredCsvOptions options;
  options.angles = AngleUnit::Degrees;
  return options;
}

Read ReadMeasured(const std::string& text) {
  std::istringstream input(text);
  const MeasuredCsvReading reading = ParseMeasuredCsv(input, "in.csv", InDegrees());
  Read read{{}, reading.errors, reading.notes};
  for (const auto& incidence : reading.incidences) {
    read.numbers.insert(read.numbers.end(), {incidence.theta, incidence.phi});
    read.numbers.insert(read.numbers.end(), incidence.grid.values.begin(),
                        incidence.grid.values.end());
  }
  return read;
}

// Expected results of the accepted cases: every dialect variant of the same data must land on
// exactly these numbers.
const std::vector<double> ProfileNumbers = {0, 1, 10.5, 0.25};
const std::vector<double> MeasuredNumbers = {5, 30, 1, 0.25};

TEST(CsvDialect, EachReaderTakesWhatSpreadsheetsWrite) {
  const std::string note =
      "in.csv is semicolon-separated with decimal commas (told from its line {}); read as such";
  const std::string tabs = "in.csv is tab-separated (told from its line {}); read as such";
  struct Case {
    const char* name;
    // Either ReadProfile or ReadMeasured, so one table of cases covers both readers.
    Read (*read)(const std::string&);
    std::string text;
    std::vector<double> expected;  // empty: refused with `message`
    std::string message;           // the first error, or the note for a file read
  };
  // Accepted cases carry their numbers and at most one note; refused cases cover a line whose
  // separator or decimal mark contradicts the line that set the file's dialect, and fields no
  // dialect reads as a number, such as two decimal commas or two signs.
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
      // A headerless export whose first line holds a decimal comma is still semicolon-separated.
      {"profile, semicolons, a decimal comma in line 1", ReadProfile, "0;1,5\n10,5;0,25\n",
       {0, 1.5, 10.5, 0.25}, fmt::format(note, 1)},
      {"profile, a comment with commas before semicolons", ReadProfile,
       "# angle, intensity\n0;1\n10,5;0,25\n", ProfileNumbers, fmt::format(note, 2)},
      {"profile, quoted fields", ReadProfile,
       "\"angle\",\"intensity\"\n\"0\",\"1\"\n \"10.5\" , \"0.25\"\n", ProfileNumbers, ""},
      {"profile, quoted decimal commas among semicolons", ReadProfile,
       "\"angle\";\"intensity\"\n\"0\";\"1\"\n\"10,5\";\"0,25\"\n", ProfileNumbers,
       fmt::format(note, 1)},
      {"profile, tabs", ReadProfile, "angle\tintensity\n0\t1\n10.5\t0.25\n", ProfileNumbers,
       fmt::format(tabs, 1)},
      {"profile, tabs with decimal commas", ReadProfile, "0\t1\n10,5\t0,25\n", ProfileNumbers,
       fmt::format(tabs, 1)},
      {"profile, commas padded with tabs", ReadProfile, "0,\t1\n10.5,\t0.25\n", ProfileNumbers,
       ""},
      {"profile, a leading plus", ReadProfile, "+0,+1\n+10.5,+.25\n", ProfileNumbers, ""},
      {"profile, header in capitals", ReadProfile, "Angle,INTENSITY\n0,1\n10.5,0.25\n",
       ProfileNumbers, ""},
      {"profile, comment lines", ReadProfile,
       "# digitised by hand\n  #angle,intensity\nangle,intensity\n0,1\n# the tail\n10.5,0.25\n",
       ProfileNumbers, ""},
      {"profile, carriage returns alone", ReadProfile, "angle,intensity\r0,1\r10.5,0.25\r",
       ProfileNumbers, "in.csv ends its lines with carriage returns alone; read as such"},
      {"profile, two signs",
       ReadProfile,
       "0,1\n+-10.5,0.25\n",
       {},
       "in.csv line 2: angle '+-10.5' is not a finite number"},
      {"profile, a tab line among commas",
       ReadProfile,
       "0;1\n10,5\t0,25\n",
       {},
       "in.csv line 2: no semicolon"},
      {"profile, a comma line among tabs",
       ReadProfile,
       "0\t1\n10.5,0.25\n",
       {},
       "in.csv line 2: no tab, but the file is tab-separated (as its line 1 shows)"},
      {"profile, carriage returns alone count the lines",
       ReadProfile,
       "angle,intensity\r0,1\r10.5,x\r",
       {},
       "in.csv line 3: intensity 'x' is not a finite number"},
      {"measured, quoted header in any case, tabs", ReadMeasured,
       "\"Theta_In\"\t\"Phi_In\"\tPolar\tAzimuth\tVALUE\n5\t30\t0\t0\t1\n5\t30\t1\t0\t0,25\n",
       MeasuredNumbers, fmt::format(tabs, 1)},
      {"measured, comments and plus signs", ReadMeasured,
       "# goniometer run 7\ntheta_in,phi_in,polar,azimuth,value\n+5,+30,0,0,1\n# next row\n"
       "5,30,+1,0,0.25\n",
       MeasuredNumbers, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = c.read(c.text);
    // A refusal is compared by prefix only, so a reader's message may go on after the asserted
    // text.
    if (c.expected.empty()) {
      ASSERT_FALSE(read.errors.empty());
      EXPECT_EQ(read.errors.front().substr(0, c.message.size()), c.message) << read.errors.front();
      // A refused file yields no numbers at all, not even the lines read before the bad one.
      EXPECT_TRUE(read.numbers.empty());
      continue;
    }
    // Streams the first error so a failure shows why an accepted text was refused.
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    EXPECT_EQ(read.numbers, c.expected);
    // Notes must match exactly: a comma file gets none, and a dialect note appears once, not once
    // per line.
    EXPECT_EQ(read.notes,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

// The frame is the one the header names, in any case and dialect; a --frame
// that contradicts the header is refused, naming both.
TEST(CsvDialect, TheHeaderTellsTheFrame) {
  // Each case pairs a header with the --frame option given, if any, and the frame the reader
  // should settle on.
  struct Case {
    const char* name;
    std::string header;
    // Empty stands for a run without --frame.
    std::optional<DataFrame> given;
    std::optional<DataFrame> read;  // nothing: refused with `message`
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ray", "theta_in,phi_in,polar,azimuth,value", std::nullopt, DataFrame::Ray, ""},
      {"surface", "theta_in,phi_in,theta_s,phi_s,value", std::nullopt, DataFrame::Surface, ""},
      {"surface in capitals, semicolons", "THETA_IN;Phi_In;Theta_S;PHI_S;Value", std::nullopt,
       DataFrame::Surface, ""},
      {"surface, as given", "theta_in,phi_in,theta_s,phi_s,value", DataFrame::Surface,
       DataFrame::Surface, ""},
      {"surface where ray is given", "theta_in,phi_in,theta_s,phi_s,value", DataFrame::Ray,
       std::nullopt,
       "in.csv line 1: the first line must be the header theta_in,phi_in,polar,azimuth,value "
       "(--frame ray); it is the surface frame's header (without --frame the header tells the "
       "frame)"},
      {"neither", "theta_in,phi_in,theta,phi,value", std::nullopt, std::nullopt,
       "in.csv line 1: the first line must be the header theta_in,phi_in,polar,azimuth,value (the "
       "ray frame) or theta_in,phi_in,theta_s,phi_s,value (the surface frame)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool semicolons = c.header.find(';') != std::string::npos;
    // The data row uses the header's separator, so only the header's column names decide the
    // frame; the row 5,30,0,0,1 fits either frame.
    std::istringstream input(c.header + (semicolons ? "\n5;30;0;0;1\n" : "\n5,30,0,0,1\n"));
    MeasuredCsvOptions options = InDegrees();
    options.frame = c.given;
    const MeasuredCsvReading reading = ParseMeasuredCsv(input, "in.csv", options);
    if (!c.read) {
      ASSERT_FALSE(reading.errors.empty());
      // Refusals are compared whole here, since they name both the expected header and what was
      // found.
      EXPECT_EQ(reading.errors.front(), c.message);
      continue;
    }
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    EXPECT_EQ(reading.frame, *c.read);
  }
}

// make and fit read a surface-frame scan without --frame as they read it with --frame surface.
TEST(CsvDialect, MakeAndFitTakeTheFrameFromTheHeader) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  // The scan is taken from the examples directory that KORVALIN_EXAMPLES_DIR names.
  const std::string scan = std::string(KORVALIN_EXAMPLES_DIR) + "/goniometer/scan-0-10-20.csv";
  const std::string make =
      "tables make --model measured --csv '" + scan + "' --quantity bsdf --extend ray-frame";
  const std::string fit = "fit --model gaussian --csv '" + scan + "' --quantity bsdf";
  // Each make run writes to its own subdirectory, one letting the header decide the frame and one
  // given --frame surface, so their outputs can be compared file by file.
  const auto header = testing::RunKorvalinShell(fmt::format("{} --out '{}/header'", make, d));
  const auto given =
      testing::RunKorvalinShell(fmt::format("{} --frame surface --out '{}/given'", make, d));
  ASSERT_EQ(header.exitStatus, 0) << header.err;
  ASSERT_EQ(given.exitStatus, 0) << given.err;
  // Three sample tables are compared byte for byte; each file name appends the table number to a
  // fixed stem, so 303 gives Korvalin_48207303.bin.
  for (const int table : {101, 303, 507})
    EXPECT_EQ(testing::FileContent(fmt::format("{}/header/QVX/Korvalin_48207{}.bin", d, table)),
              testing::FileContent(fmt::format("{}/given/QVX/Korvalin_48207{}.bin", d, table)));
  const auto fitHeader = testing::RunKorvalinShell(fit);
  const auto fitGiven = testing::RunKorvalinShell(fit + " --frame surface");
  EXPECT_NE(fitHeader.exitStatus, 1) << fitHeader.err;  // a verdict on the model at most
  // Both fit runs must agree on exit status and on every byte of standard output, and that output
  // must hold the residual line, showing the fit ran on the read data.
  EXPECT_EQ(fitHeader.exitStatus, fitGiven.exitStatus);
  EXPECT_EQ(fitHeader.out, fitGiven.out);
  EXPECT_NE(fitHeader.out.find("RMS residual"), std::string::npos) << fitHeader.out;
}

// What cannot be read as CSV, or a field too long to echo, gets one line that
// names the file, the line and the cause; no NUL byte and no field longer than
// LongestFieldShown reaches the message. A line longer than LongestCsvLine
// stops the reading there, whatever the rest of the file holds.
TEST(CsvDialect, RefusalsAreOneLineNamingTheFileLineAndCause) {
  // Ten thousand digits; with the x the cases append, the field is 10001 bytes, the size the
  // expected messages report after cutting the echo to LongestFieldShown characters.
  const std::string longField(10000, '7');
  // Doubled braces survive this first formatting as {}, which each case later fills with its line
  // number.
  const std::string longLineMessage = fmt::format(
      "in.csv line {{}}: longer than {} bytes: not a line of CSV text", LongestCsvLine);
  // Encodes an ASCII text as UTF-16: the byte-order mark for the chosen byte order, then each
  // character beside a zero byte, the zero first when big-endian.
  const auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
  };
  const std::string utf16Message =
      "in.csv line 1: UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 CSV";
  const std::string nulMessage =
      "line {}: a NUL byte: not CSV text (UTF-16 text or a binary file?); save it as UTF-8 CSV";
  struct Case {
    const char* name;
    Read (*read)(const std::string&);
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"profile, UTF-16 little-endian", ReadProfile, utf16("angle,intensity\n0,1\n5,0\n", false),
       utf16Message},
      {"measured, UTF-16 big-endian", ReadMeasured,
       utf16("theta_in,phi_in,polar,azimuth,value\n5,30,0,0,1\n", true), utf16Message},
      {"profile, UTF-16 without its mark", ReadProfile,
       utf16("angle,intensity\n0,1\n5,0\n", false).substr(2), "in.csv " + fmt::format(nulMessage, 1)},
      {"measured, a NUL byte further down", ReadMeasured,
       std::string("theta_in,phi_in,polar,azimuth,value\n5,30,0,0,1\n5,30,1,0") + '\0' + ",1\n",
       "in.csv " + fmt::format(nulMessage, 3)},
      {"profile, a field of ten thousand characters", ReadProfile, "0,1\n5," + longField + "x\n",
       "in.csv line 2: intensity '" + longField.substr(0, LongestFieldShown) +
           "... (10001 bytes)' is not a finite number"},
      {"measured, a field of ten thousand characters", ReadMeasured,
       "theta_in,phi_in,polar,azimuth,value\n5,30,0," + longField + "x,1\n",
       "in.csv line 2: azimuth '" + longField.substr(0, LongestFieldShown) +
           "... (10001 bytes)' is not a finite number"},
      {"profile, a line of the longest length is read", ReadProfile,
       "0,1\n5,0\n" + std::string(LongestCsvLine - 3, '1') + ",10\n20,0\n",
       "in.csv line 3: angle '" + std::string(LongestFieldShown, '1') +
           fmt::format("... ({} bytes)' is not a finite number", LongestCsvLine - 3)},
      {"profile, a line one byte too long", ReadProfile,
       "0,1\n5,0\n" + std::string(LongestCsvLine - 2, '1') + ",10\n20,0\n",
       fmt::format(longLineMessage, 3)},
      {"measured, a line of a million bytes after bad lines", ReadMeasured,
       "theta_in,phi_in,polar,azimuth,value\n5,30,0,x,1\n" + std::string(1000000, '1') + "\n",
       fmt::format(longLineMessage, 3)},
      {"measured, lines ended by carriage returns alone count too", ReadMeasured,
       "theta_in,phi_in,polar,azimuth,value\r5,30,0,0,1\r" + std::string(70000, ' ') + "\r",
       fmt::format(longLineMessage, 3)},
      {"profile, control bytes shown as ?", ReadProfile, "0,1\n5,\x1b[2J\n",
       "in.csv line 2: intensity '?[2J' is not a finite number"},
      {"profile, a quote left open", ReadProfile, "0,1\n\"5,0\n",
       "in.csv line 2: a quote opened at column 1 is never closed"},
      {"measured, text after a closing quote", ReadMeasured,
       "theta_in,phi_in,polar,azimuth,value\n5,30,0,\"0\"x,1\n",
       "in.csv line 2: text after the quote that closes at column 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = c.read(c.text);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors.front(), c.message);
    EXPECT_TRUE(read.numbers.empty());
  }
}

// Parses a fit file; only its errors matter here, so numbers and notes stay empty.
Read ReadFitModel(const std::string& text) {
  std::istringstream input(text);
  return Read{{}, ParseFitFile(input, "in.csv").errors, {}};
}

// Each reader keeps the first MaxProblemsReported problems and counts the rest
// in one closing line, the problems of the whole file (no header, no model, a
// grid that breaks) counted with those of its lines, and the joined message
// shows the list as it is.
TEST(CsvDialect, ProblemsAreKeptToTwentyAndTheRestCounted) {
  // Each bad row has x where a number must be, one problem per line in either reader: 30 problems
  // keep 20 and count the other 10.
  std::string badRows;
  for (int i = 0; i < 30; ++i) badRows += "5,30,0,x,1\n";
  // Thirty rows with a decimal point among semicolons; with the malformed header and the closing
  // missing-header problem that makes 32, so 12 are counted.
  std::string semicolonRows;
  for (int i = 0; i < 30; ++i) semicolonRows += "5.5;1\n";
  // Forty bare keys plus the missing model make 41 problems, so 21 are counted.
  std::string keysWithoutValues;
  for (int i = 0; i < 40; ++i) keysWithoutValues += fmt::format("key{}\n", i);
  struct Case {
    const char* name;
    Read (*read)(const std::string&);
    std::string text;
    std::string last;
  };
  const std::vector<Case> cases = {
      {"profile, 30 bad lines", ReadProfile, "angle,intensity\n" + badRows,
       "... and 10 more problems"},
      {"measured, 30 bad lines", ReadMeasured, "theta_in,phi_in,polar,azimuth,value\n" + badRows,
       "... and 10 more problems"},
      {"measured, a bad header and 30 bad lines, then no header", ReadMeasured,
       "theta_in;phi_in.x\n" + semicolonRows, "... and 12 more problems"},
      {"fit file, 40 keys without values, then no model", ReadFitModel, keysWithoutValues,
       "... and 21 more problems"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = c.read(c.text);
    // The reader caps the list itself: the kept problems plus one closing count line.
    ASSERT_EQ(read.errors.size(), MaxProblemsReported + 1);
    EXPECT_EQ(read.errors.back(), c.last);
    // Joining a list that is already capped changes nothing, so the count line is not added a
    // second time.
    EXPECT_EQ(JoinedProblems(read.errors), fmt::format("{}", fmt::join(read.errors, "\n")));
  }
  // An uncapped list of 25 is capped by JoinedProblems itself, its last line counting the 5 beyond
  // the 20 kept.
  std::vector<std::string> plain(25, "a problem");
  EXPECT_EQ(JoinedProblems(plain).substr(JoinedProblems(plain).rfind('\n') + 1),
            "... and 5 more problems");
}

// A text of `blankLines` empty lines, then `rest`, made as it is read: no
// memory in proportion to its length.
class BlankLinesThen : public std::streambuf {
 public:
  // blank_ is one reusable chunk of 65536 newlines and left_ the newlines still to serve, so
  // memory stays at one chunk whatever the count.
  BlankLinesThen(long long blankLines, std::string rest)
      : blank_(1 << 16, '\n'), left_(blankLines), rest_(std::move(rest)) {}

 protected:
  // Called when the get area runs out: points it at up to one chunk of blank_, then once at rest_,
  // then reports end of file; 2^31 + 5 lines take 32768 full chunks and one of 5.
  int_type underflow() override {
    if (left_ > 0) {
      const long long count = std::min<long long>(left_, static_cast<long long>(blank_.size()));
      left_ -= count;
      setg(blank_.data(), blank_.data(), blank_.data() + count);
    } else if (!restGiven_) {
      restGiven_ = true;
      setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
    } else {
      return traits_type::eof();
    }
    // Returns the first character of the new area without consuming it, as underflow must.
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string blank_;
  long long left_;
  std::string rest_;
  // Keeps rest_ from being served a second time once it has been read.
  bool restGiven_ = false;
};

// Lines past 2^31 are named by their number, not by a negative one.
TEST(CsvDialect, LinesPastTwoToTheThirtyFirstAreNamedRightly) {
  const long long blankLines = (1LL << 31) + 5;
  BlankLinesThen text(blankLines, "angle,intensity\n0,1\n5,x\n");
  std::istream input(&text);
  const ProfileReading reading = ParseProfileCsv(input, "in.csv");
  ASSERT_EQ(reading.errors.size(), 1u);
  EXPECT_EQ(reading.errors.front(),
            fmt::format("in.csv line {}: intensity 'x' is not a finite number", blankLines + 3));
}

// The commands print such a refusal as the reader words it: short, without NUL bytes.
TEST(CsvDialect, CommandsPrintRefusalsShort) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  std::string wide = "\xFF\xFE";
  // UTF-16 little-endian text after its mark, tab-separated, written in binary mode so no byte is
  // translated.
  for (const char c : std::string("angle\tintensity\n0\t1\n5\t0\n")) wide += {c, '\0'};
  std::ofstream(d + "/unicode.txt", std::ios::binary) << wide;
  // A 10001-byte azimuth field here and a million-byte line in huge.csv check that commands cut
  // what they echo.
  std::ofstream(d + "/long.csv") << "theta_in,phi_in,polar,azimuth,value\n0,0,0,"
                                 << std::string(10000, '1') << "x,1\n";
  std::ofstream(d + "/huge.csv") << "angle,intensity\n0," << std::string(1000000, '1') << "\n";
  struct Case {
    std::string arguments;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"tables make --model profile --csv-a '{0}/unicode.txt' --out '{0}/set'",
       "unicode.txt line 1: UTF-16 text"},
      {"fit --model gaussian --csv-a '{0}/unicode.txt'", "unicode.txt line 1: UTF-16 text"},
      {"tables make --model measured --csv '{0}/long.csv' --out '{0}/set'",
       "long.csv line 2: azimuth '111"},
      {"fit --model gaussian --csv '{0}/long.csv'", "long.csv line 2: azimuth '111"},
      {"fit --model gaussian --csv-a '{0}/huge.csv'", "huge.csv line 2: longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    // {0} in each argument list stands for the temporary directory.
    const auto run = testing::RunKorvalinShell(fmt::format(c.arguments, d));
    SCOPED_TRACE(c.arguments);
    // Exit status 1, the expected fragment on standard error, no NUL byte, at most two newlines
    // and under 400 bytes, so the long field or line is never echoed whole.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\0'), std::string::npos);
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_LT(run.err.size(), 400u) << run.err;
  }
}

// `tables make` and `tables show --compare` read a spreadsheet's export as they
// read the plain file: the same tables and figures, with a note on the separator.
TEST(CsvDialect, MakeAndShowReadASpreadsheetExport) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  // Four points of one profile; sheet.csv holds the same values with a byte-order mark,
  // semicolons, CRLF line ends and decimal commas.
  std::ofstream(d + "/plain.csv") << "angle,intensity\n0,1\n5,0.5\n10,0.0625\n20,0\n";
  std::ofstream(d + "/sheet.csv") << Bom +
                                         "angle;intensity\r\n0;1\r\n5;0,5\r\n10;0,0625\r\n20;0\r\n";
  // A Gaussian set for both comparisons to be drawn against.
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
  // The separator note goes to standard error with the file's path as given on the command line.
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
  // Tables made from the two exports must be byte-identical.
  for (const int table : {101, 507})
    EXPECT_EQ(testing::FileContent(fmt::format("{}/sheet-set/QVX/Korvalin_48207{}.bin", d, table)),
              testing::FileContent(fmt::format("{}/plain-set/QVX/Korvalin_48207{}.bin", d, table)));
  // Replaces the first occurrence of the file name with FILE, so the two outputs differ only where
  // their figures do.
  const auto figures = [](std::string out, const std::string& file) {
    return out.replace(out.find(file), file.size(), "FILE");
  };
  EXPECT_EQ(figures(sheet.out, "sheet.csv"), figures(plain.out, "plain.csv"));
  // The plain file gets no note, so its standard error stays empty.
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(sheet.err.find("note: " + d + "/sheet.csv is semicolon-separated with decimal commas"),
            std::string::npos)
      << sheet.err;
}

}  // namespace
}  // namespace korvalin::tables
