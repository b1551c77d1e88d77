// The lines and fields of a CSV file, as the CSV readers see them: comma-
// separated with decimal points; semicolon-separated with decimal commas, as
// spreadsheets write them in many locales; or tab-separated, with either
// decimal mark. Fields may be quoted ("a,b"), numbers may carry a leading +,
// lines starting with # are comments; a UTF-8 byte-order mark at the start,
// Windows line ends and carriage returns alone (old Mac files) are taken in
// stride. UTF-16 text, NUL bytes and lines longer than LongestCsvLine are
// refused, naming the line; the text is read a line at a time, so that memory
// stays that of one line whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::tables {

// How a file separates its fields and writes the decimal point of its numbers;
// a decimal of AnyDecimal takes a point or a comma.
struct CsvDialect {
  char separator;
  char decimal;
};

inline constexpr char AnyDecimal = '\0';
inline constexpr CsvDialect CommaSeparated{',', '.'};
inline constexpr CsvDialect SemicolonSeparated{';', ','};
inline constexpr CsvDialect TabSeparated{'\t', AnyDecimal};

// The text without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view Trimmed(std::string_view text);

// The text without the UTF-8 byte-order mark a spreadsheet's "CSV UTF-8" export puts first.
std::string_view WithoutByteOrderMark(std::string_view text);

// The dialect a file's first line shows: semicolon-separated with decimal
// commas where it holds a semicolon outside quotes; else tab-separated where it
// holds a tab and its only commas stand between digits (decimal commas);
// comma-separated with decimal points otherwise. A comma alone never makes a
// line comma-separated when it holds a semicolon: "0;1,5" is a semicolon line.
CsvDialect DialectOfLine(std::string_view line);

// "comma-separated with decimal points", "semicolon-separated with decimal
// commas" or "tab-separated".
const char* DialectDescription(CsvDialect dialect);

// What in a line contradicts the dialect of its file (a semicolon in a comma-
// separated file; no semicolon, or a decimal point, in a semicolon-separated
// one; no tab in a tab-separated one), or an empty text.
std::string DialectContradiction(std::string_view line, CsvDialect dialect);

// What is wrong with the quotes of a line (a quote left open, or text after a
// closing quote), or an empty text.
std::string QuoteProblem(std::string_view line, CsvDialect dialect);

// The fields of a line, trimmed; a quoted field is what lies between its quotes.
std::vector<std::string_view> SplitFields(std::string_view line,
                                          CsvDialect dialect = CommaSeparated);

// True when the fields are the names, in order, whatever the case of their letters.
bool FieldsAreNames(const std::vector<std::string_view>& fields,
                    const std::vector<std::string_view>& names);

// The number a whole field spells, if it spells a finite one; a leading + is allowed.
std::optional<double> FiniteNumberOf(std::string_view field, CsvDialect dialect = CommaSeparated);

// The longest part of a field a message shows.
constexpr std::size_t LongestFieldShown = 80;

// A field as a message shows it: control bytes as '?', and one longer than
// LongestFieldShown cut there, with its length.
std::string ShownField(std::string_view field);

// A line's number, counted from 1: files of more than 2^31 lines are read too.
using LineNumber = std::int64_t;

// The longest line read, in bytes (its end not counted): a line of a scan or a
// profile is some tens of bytes; a longer one is no CSV text.
constexpr std::size_t LongestCsvLine = std::size_t{1} << 16;

// The non-blank, non-comment lines of a CSV text in order, each with its number
// counted from 1, the byte-order mark dropped; the dialect is that of the first
// of them.
class CsvLines {
 public:
  explicit CsvLines(std::istream& input) : input_(input) {}

  // Moves to the next line with content; false at the end of the text, or
  // where the text cannot be read as CSV (then Refusal() tells why).
  bool Next();

  LineNumber Number() const { return number_; }
  std::string_view Text() const { return text_; }
  CsvDialect Dialect() const { return dialect_; }

  // The number of the line the dialect was told from; 0 before the first line.
  LineNumber DialectLine() const { return dialectLine_; }

  // What the current line has that contradicts the file's dialect (with the
  // line the dialect was told from) or is wrong with its quotes; empty when nothing is.
  std::string Problem() const;

  // Why the text stopped being read at line Number(): UTF-16 text, a NUL
  // byte, or a line longer than LongestCsvLine; empty when it was read to its end.
  const std::string& Refusal() const { return refusal_; }

  // True when the lines were ended by carriage returns alone.
  bool CarriageReturnsAlone() const { return carriageReturnsAlone_; }

  // Hands each comment line ('#' first, trimmed) to `seen` as it is passed over.
  void OnComment(std::function<void(std::string_view)> seen) { onComment_ = std::move(seen); }

 private:
  // Moves to the next line of the text, blank or not; false at its end or on a refusal.
  bool NextLine();

  // Stops the reading at the current line for `why`; false, for NextLine to return.
  bool Refuse(std::string why);

  std::istream& input_;
  std::string line_;
  std::string_view text_;
  LineNumber number_ = 0;
  CsvDialect dialect_ = CommaSeparated;
  LineNumber dialectLine_ = 0;
  std::string refusal_;
  bool carriageReturnsAlone_ = false;
  std::function<void(std::string_view)> onComment_;
};

// What the user should be told about how file `name` was read: semicolons
// with decimal commas, tabs, or carriage returns alone; nothing for the usual form.
std::vector<std::string> ReadingNotes(const std::string& name, const CsvLines& lines);

// Problems printed before the rest are only counted.
constexpr std::size_t MaxProblemsReported = 20;

// The problems of a file as a reader finds them: the first MaxProblemsReported
// kept in full, the rest only counted, so that a file of millions of bad lines
// holds no more memory than a file of twenty.
class ProblemList {
 public:
  void Add(std::string problem);
  bool Empty() const { return kept_.empty(); }

  // Adds the problems of another list after these, its count of the rest too.
  void Merge(const ProblemList& other);

  // The kept problems, then "... and N more problems" when some were only counted.
  std::vector<std::string> Lines() const;

 private:
  std::vector<std::string> kept_;
  std::size_t more_ = 0;
};

// The problems one per line, the first MaxProblemsReported in full, then the
// count of the rest (a list from ProblemList::Lines() keeps its own count).
std::string JoinedProblems(const std::vector<std::string>& problems);

}  // namespace korvalin::tables
