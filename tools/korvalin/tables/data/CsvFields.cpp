#include "korvalin/tables/data/CsvFields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::tables {
namespace {

// The three bytes of U+FEFF in UTF-8.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// U+FEFF as the first two bytes of UTF-16 text, little- and big-endian.
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";

constexpr char Quote = '"';

// How the line that counts the problems not shown starts.
constexpr std::string_view MoreProblemsStart = "... and ";

// "... and N more problems".
std::string MoreProblemsLine(std::size_t count) {
  return fmt::format("{}{} more problems", MoreProblemsStart, count);
}

// The longest field read as a number where it must be rewritten first; longer ones are no number.
constexpr std::size_t LongestNumberField = 64;

// The number from_chars reads from the whole text, if it reads a finite one.
std::optional<double> FiniteNumberOfText(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A line cut into its fields, or what is wrong with its quotes.
struct FieldScan {
  std::vector<std::string_view> fields;
  std::string problem;
};

// Cuts a line at each separator outside quotes. A field whose first non-blank
// character is a quote runs to the matching quote (a doubled quote inside it
// stays as written); only blanks may follow it before the next separator.
FieldScan ScanFields(std::string_view line, CsvDialect dialect) {
  FieldScan scan;
  const std::string_view leading = dialect.separator == '\t' ? " " : " \t";
  std::size_t start = 0;
  for (;;) {
    const std::size_t first = line.find_first_not_of(leading, start);
    if (first != std::string_view::npos && line[first] == Quote) {
      std::size_t close = first + 1;
      for (;; close += 2) {
        close = line.find(Quote, close);
        if (close == std::string_view::npos || close + 1 >= line.size() ||
            line[close + 1] != Quote)
          break;
      }
      if (close == std::string_view::npos) {
        scan.problem = fmt::format("a quote opened at column {} is never closed", first + 1);
        scan.fields.push_back(line.substr(first + 1));
        return scan;
      }
      scan.fields.push_back(line.substr(first + 1, close - first - 1));
      const std::size_t separator = line.find(dialect.separator, close + 1);
      if (!Trimmed(line.substr(close + 1, separator - close - 1)).empty() && scan.problem.empty())
        scan.problem = fmt::format("text after the quote that closes at column {}", close + 1);
      if (separator == std::string_view::npos) return scan;
      start = separator + 1;
      continue;
    }
    const std::size_t separator = line.find(dialect.separator, start);
    scan.fields.push_back(Trimmed(line.substr(start, separator - start)));
    if (separator == std::string_view::npos) return scan;
    start = separator + 1;
  }
}

// The line with its quoted parts blanked out, so that what separates fields can be seen.
std::string OutsideQuotes(std::string_view line) {
  std::string outside(line);
  bool quoted = false;
  for (char& c : outside) {
    if (c == Quote) quoted = !quoted;
    if (quoted || c == Quote) c = ' ';
  }
  return outside;
}

// True when every comma of the text stands between two digits, as a decimal comma does.
bool CommasAreDecimal(std::string_view text) {
  for (std::size_t i = text.find(','); i != std::string_view::npos; i = text.find(',', i + 1))
    if (i == 0 || i + 1 >= text.size() || !IsDigit(text[i - 1]) || !IsDigit(text[i + 1]))
      return false;
  return true;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
    text.remove_prefix(ByteOrderMark.size());
  return text;
}

CsvDialect DialectOfLine(std::string_view line) {
  const std::string outside = OutsideQuotes(line);
  if (outside.find(';') != std::string::npos) return SemicolonSeparated;
  if (outside.find('\t') != std::string::npos && CommasAreDecimal(outside)) return TabSeparated;
  return CommaSeparated;
}

const char* DialectDescription(CsvDialect dialect) {
  switch (dialect.separator) {
    case ';':
      return "semicolon-separated with decimal commas";
    case '\t':
      return "tab-separated";
    default:
      return "comma-separated with decimal points";
  }
}

std::string DialectContradiction(std::string_view line, CsvDialect dialect) {
  const std::string outside = OutsideQuotes(line);
  const bool semicolons = outside.find(';') != std::string::npos;
  if (dialect.separator == ',' && semicolons) return "a semicolon";
  if (dialect.separator == ';' && !semicolons) return "no semicolon";
  if (dialect.separator == ';' && outside.find('.') != std::string::npos) return "a decimal point";
  if (dialect.separator == '\t' && outside.find('\t') == std::string::npos) return "no tab";
  return {};
}

std::string QuoteProblem(std::string_view line, CsvDialect dialect) {
  return ScanFields(line, dialect).problem;
}

std::vector<std::string_view> SplitFields(std::string_view line, CsvDialect dialect) {
  return ScanFields(line, dialect).fields;
}

bool FieldsAreNames(const std::vector<std::string_view>& fields,
                    const std::vector<std::string_view>& names) {
  const auto sameIgnoringCase = [](std::string_view field, std::string_view name) {
    return std::equal(field.begin(), field.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  return std::equal(fields.begin(), fields.end(), names.begin(), names.end(), sameIgnoringCase);
}

std::optional<double> FiniteNumberOf(std::string_view field, CsvDialect dialect) {
  if (field.size() > 1 && field.front() == '+' && (IsDigit(field[1]) || field[1] == '.'))
    field.remove_prefix(1);
  const bool points = field.find('.') != std::string_view::npos;
  const bool commas = field.find(',') != std::string_view::npos;
  const bool commaIsDecimal = dialect.decimal == ',' || (dialect.decimal == AnyDecimal && !points);
  if (!commas || !commaIsDecimal) return FiniteNumberOfText(field);
  if (field.size() > LongestNumberField || points) return std::nullopt;
  char text[LongestNumberField] = {};
  std::replace_copy(field.begin(), field.end(), text, ',', '.');
  return FiniteNumberOfText(std::string_view(text, field.size()));
}

std::string ShownField(std::string_view field) {
  std::size_t cut = std::min(field.size(), LongestFieldShown);
  // Never cut inside a UTF-8 character: back off its continuation bytes.
  while (cut > 0 && cut < field.size() && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80)
    --cut;
  std::string shown;
  for (const char c : field.substr(0, cut))
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (cut < field.size()) shown += fmt::format("... ({} bytes)", field.size());
  return shown;
}

bool CsvLines::Refuse(std::string why) {
  refusal_ = std::move(why);
  return false;
}

// A line ends at a line feed, a carriage return and line feed (Windows), or a
// carriage return alone (old Mac files); the bytes are taken from the stream's
// buffer one at a time, so that no more than LongestCsvLine of them are held.
bool CsvLines::NextLine() {
  using Traits = std::char_traits<char>;
  std::streambuf& in = *input_.rdbuf();
  int c = in.sbumpc();
  if (Traits::eq_int_type(c, Traits::eof())) return false;
  ++number_;
  line_.clear();
  const bool first = number_ == 1;
  for (; !Traits::eq_int_type(c, Traits::eof()) && c != '\n' && c != '\r'; c = in.sbumpc()) {
    const std::string_view start = std::string_view(line_).substr(0, 2);
    if (first && line_.size() == 2 && (start == Utf16LittleEndianMark || start == Utf16BigEndianMark))
      return Refuse("UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 CSV");
    if (c == '\0')
      return Refuse(
          "a NUL byte: not CSV text (UTF-16 text or a binary file?); save it as UTF-8 CSV");
    if (line_.size() == LongestCsvLine)
      return Refuse(fmt::format("longer than {} bytes: not a line of CSV text", LongestCsvLine));
    line_.push_back(Traits::to_char_type(c));
  }
  if (c == '\r') {
    const int next = in.sgetc();
    if (next == '\n')
      in.sbumpc();
    else if (!Traits::eq_int_type(next, Traits::eof()))
      carriageReturnsAlone_ = true;
  }
  const std::string_view start = std::string_view(line_).substr(0, 2);
  if (first && (start == Utf16LittleEndianMark || start == Utf16BigEndianMark))
    return Refuse("UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 CSV");
  text_ = first ? WithoutByteOrderMark(line_) : std::string_view(line_);
  return true;
}

bool CsvLines::Next() {
  while (NextLine()) {
    const std::string_view content = Trimmed(text_);
    if (!content.empty() && content.front() == '#' && onComment_) onComment_(content);
    if (content.empty() || content.front() == '#') continue;
    if (dialectLine_ == 0) {
      dialect_ = DialectOfLine(text_);
      dialectLine_ = number_;
    }
    return true;
  }
  return false;
}

std::string CsvLines::Problem() const {
  const std::string found = DialectContradiction(text_, dialect_);
  if (!found.empty())
    return fmt::format("{}, but the file is {} (as its line {} shows)", found,
                       DialectDescription(dialect_), dialectLine_);
  return QuoteProblem(text_, dialect_);
}

std::vector<std::string> ReadingNotes(const std::string& name, const CsvLines& lines) {
  std::vector<std::string> notes;
  if (lines.Dialect().separator != ',')
    notes.push_back(fmt::format("{} is {} (told from its line {}); read as such", name,
                                DialectDescription(lines.Dialect()), lines.DialectLine()));
  if (lines.CarriageReturnsAlone())
    notes.push_back(
        fmt::format("{} ends its lines with carriage returns alone; read as such", name));
  return notes;
}

void ProblemList::Add(std::string problem) {
  if (kept_.size() < MaxProblemsReported)
    kept_.push_back(std::move(problem));
  else
    ++more_;
}

void ProblemList::Merge(const ProblemList& other) {
  for (const std::string& problem : other.kept_) Add(problem);
  more_ += other.more_;
}

std::vector<std::string> ProblemList::Lines() const {
  std::vector<std::string> lines = kept_;
  if (more_ > 0) lines.push_back(MoreProblemsLine(more_));
  return lines;
}

std::string JoinedProblems(const std::vector<std::string>& problems) {
  // A list that ends in its own count after MaxProblemsReported problems is shown whole.
  const bool counted = problems.size() == MaxProblemsReported + 1 &&
                       problems.back().rfind(MoreProblemsStart, 0) == 0;
  const std::size_t shown = counted ? problems.size() : MaxProblemsReported;
  std::string message;
  for (std::size_t e = 0; e < problems.size() && e < shown; ++e)
    message += (e ? "\n" : "") + problems[e];
  if (problems.size() > shown)
    message += "\n" + MoreProblemsLine(problems.size() - shown);
  return message;
}

}  // namespace korvalin::tables
