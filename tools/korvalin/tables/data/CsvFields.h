// The lines and fields of a CSV file, as the CSV readers see them: comma-
// separated with decimal points, or, as spreadsheets write them in many
// locales, semicolon-separated with decimal commas; a UTF-8 byte-order mark
// at the start and Windows line ends are taken in stride.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::tables {

// How a file separates its fields and writes the decimal point of its numbers.
struct CsvDialect {
  char separator;
  char decimal;
};

inline constexpr CsvDialect CommaSeparated{',', '.'};
inline constexpr CsvDialect SemicolonSeparated{';', ','};

// The text without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view Trimmed(std::string_view text);

// The text without the UTF-8 byte-order mark a spreadsheet's "CSV UTF-8" export puts first.
std::string_view WithoutByteOrderMark(std::string_view text);

// The dialect a file's first line shows: semicolon-separated with decimal
// commas where it holds a semicolon, comma-separated with decimal points otherwise.
CsvDialect DialectOfLine(std::string_view line);

// "comma-separated with decimal points" or "semicolon-separated with decimal commas".
const char* DialectDescription(CsvDialect dialect);

// What in a line contradicts the dialect of its file (a semicolon in a comma-
// separated file; no semicolon, or a decimal point, in a semicolon-separated
// one), or an empty text.
std::string DialectContradiction(std::string_view line, CsvDialect dialect);

// The fields of a line, trimmed.
std::vector<std::string_view> SplitFields(std::string_view line,
                                          CsvDialect dialect = CommaSeparated);

// The number a whole field spells, if it spells a finite one.
std::optional<double> FiniteNumberOf(std::string_view field, CsvDialect dialect = CommaSeparated);

// The non-blank lines of a CSV text in order, each with its number counted
// from 1, the byte-order mark dropped; the dialect is that of the first of them.
class CsvLines {
 public:
  explicit CsvLines(std::istream& input) : input_(input) {}

  // Moves to the next non-blank line; false at the end of the text.
  bool Next();

  int Number() const { return number_; }
  std::string_view Text() const { return text_; }
  CsvDialect Dialect() const { return dialect_; }

  // The number of the line the dialect was told from; 0 before the first line.
  int DialectLine() const { return dialectLine_; }

  // What the current line has that contradicts the file's dialect, with the
  // line the dialect was told from; empty when nothing does.
  std::string Contradiction() const;

 private:
  std::istream& input_;
  std::string line_;
  std::string_view text_;
  int number_ = 0;
  CsvDialect dialect_ = CommaSeparated;
  int dialectLine_ = 0;
};

// The note for the user that file `name` was read as semicolon-separated with
// decimal commas, and from which line that was told; nothing for the usual commas.
std::optional<std::string> DialectNote(const std::string& name, const CsvLines& lines);

// Problems printed before the rest are only counted.
constexpr std::size_t MaxProblemsReported = 20;

// The problems one per line, the first MaxProblemsReported in full.
std::string JoinedProblems(const std::vector<std::string>& problems);

}  // namespace korvalin::tables
