#include "popfile/pop_file.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "common/excerpt.h"
#include "common/fixed_format.h"
#include "velta_error.h"

namespace velta {
namespace {

// Reads the free-format tokens of a population file: a number starts after
// any run of blanks, tabs and line breaks and ends at the next of them; a
// domain name is the three characters after the blank that follows the
// preceding number. Other control bytes are part of the token they touch,
// which then is no number: taken as separators they would shift the values
// of the record.
class PopReader {
 public:
  PopReader(std::string_view text, const std::string& path) : text_(text), path_(path) {}

  int Line() const { return line_; }
  // The line a record starts on names it when the file ends inside it.
  void MarkRecordStart() { record_line_ = line_; }

  // Skips blanks and line breaks; true when a token follows.
  bool SkipSpace() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) Advance();
    return pos_ < text_.size();
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  double Number(const char* what) {
    const std::string_view token = Token(what);
    std::string_view digits = token;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    double value = 0;
    const bool starts_well = !digits.empty() && (digits[0] == '-' || digits[0] == '.' ||
                                                 (digits[0] >= '0' && digits[0] <= '9'));
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "inf" and "nan" (with either sign) are no numbers a run writes.
    if (!starts_well || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
      Fail("invalid numeric input " + common::QuotedExcerpt(token) + " where " + what + " is expected");
    return value;
  }

  int Integer(const char* what) {
    const std::string_view token = Token(what);
    std::string_view digits = token;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      Fail("invalid numeric input " + common::QuotedExcerpt(token) + " where " + what + " is expected");
    return value;
  }

  // The separator after the last number, then three characters. Extra
  // blanks or tabs before the name are tolerated.
  std::string_view Name() {
    if (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') Advance();
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) Advance();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < 3 && text_[pos_] != '\r' && text_[pos_] != '\n')
      Advance();
    return text_.substr(start, pos_ - start);
  }

  // Whether the rest of the current line starts with a number.
  bool NumberFollowsOnLine() {
    std::size_t p = pos_;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    if (p >= text_.size()) return false;
    const char c = text_[p];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  // After a record: only blanks may follow on its line, then the line end
  // (CR LF, LF or a lone CR), which is taken.
  void EndRecordLine() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) Advance();
    if (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') {
      std::size_t end = pos_;
      while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
      Fail("text after the record: " + common::QuotedExcerpt(text_.substr(pos_, end - pos_)));
    }
    if (pos_ < text_.size() && text_[pos_] == '\r') Advance();
    if (pos_ < text_.size() && text_[pos_] == '\n') Advance();
  }

  [[noreturn]] void Fail(const std::string& what) const { throw VeltaError(AtLine(path_, line_, what)); }
  [[noreturn]] void FailRecord(const std::string& what) const {
    throw VeltaError(AtLine(path_, record_line_, what));
  }

 private:
  static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // A line ends at LF, at CR LF, or at a lone CR (files saved on old Macs).
  void Advance() {
    if (text_[pos_] == '\n' || (text_[pos_] == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n')))
      ++line_;
    ++pos_;
  }

  std::string_view Token(const char* what) {
    if (!SkipSpace())
      throw VeltaError(AtLine(path_, record_line_,
                              std::string("the file ends inside the record, where ") + what +
                                  " is expected"));
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  std::string_view text_;
  const std::string& path_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int record_line_ = 1;
};

// The bound of the project files' value rules: beyond it a double no longer
// holds the digits of its fixed-point text.
constexpr double kLargestParam = 1e15;

std::string GeneralText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string KnownNames() {
  std::string names;
  for (int code = 1; code <= kTypeCount; ++code) {
    if (code > 1) names += ", ";
    names += TypeName(code);
  }
  return names;
}

// Reads one record; the reader stands at its first token.
SolutionRecord ReadRecord(PopReader& in, bool old_layout, int run_index) {
  SolutionRecord record;
  const double fitness = in.Number("a fitness");
  if (std::fabs(fitness) > std::numeric_limits<float>::max())
    in.Fail("the fitness " + common::FormatFixed(fitness, 0, 0) + " is beyond single precision");
  record.Fitness = static_cast<float>(fitness);
  record.DomainCount = in.Integer("a domain count");
  record.RunIndex = run_index;
  if (record.DomainCount < 1 || record.DomainCount > kMaxDomains)
    in.Fail("a record holds " + std::to_string(record.DomainCount) + " domains; 1 to " +
            std::to_string(kMaxDomains) + " fit in a record");
  for (int i = 1; i <= record.DomainCount; ++i) {
    const std::string_view name = in.Name();
    const int code = TypeCodeFromName(name);
    if (code == 0)
      in.Fail("unknown domain name " + common::QuotedExcerpt(name) + " (known: " + KnownNames() + ")");
    RecordDomain& domain = record.Domains[i];
    domain.TypeCode = static_cast<std::uint8_t>(code);
    const int n = ParamCount(code);
    if (!old_layout) {
      for (int j = 1; j <= n; ++j) domain.Params[j] = in.Number("a parameter value");
    } else {
      // The old layout carried one more value per domain, in 6th place.
      int stored = 0;
      for (int j = 1; j <= n + 1; ++j) {
        const double value = in.Number("a parameter value");
        if (j != 6) domain.Params[++stored] = value;
      }
    }
    // Checked here, where the file and line are known: the analysis would
    // otherwise fail on such a value far from its source.
    for (int j = 1; j < n; ++j)
      if (std::fabs(domain.Params[j]) > kLargestParam)
        in.Fail("parameter " + std::to_string(j) + " of domain " + std::to_string(i) + " is " +
                common::QuotedExcerpt(GeneralText(domain.Params[j])) + "; at most 1e15 in magnitude is read");
    if (!(domain.Params[n] >= 0 && domain.Params[n] <= 1))
      in.Fail("the weight d of domain " + std::to_string(i) + " is " +
              common::QuotedExcerpt(GeneralText(domain.Params[n])) + "; a weight lies in 0..1");
  }
  // Every number is followed by a blank and the line by its end: a file
  // that stops right after the last digit may have lost more of it.
  if (in.AtEnd()) in.FailRecord("the file ends inside the record's last number");
  in.EndRecordLine();
  return record;
}

}  // namespace

std::string RecordLine(const SolutionRecord& record) {
  std::string line = common::FormatFixed(record.Fitness, 6, 3);
  line += ' ';
  line += common::FormatInt(record.DomainCount);
  line += ' ';
  for (int i = 1; i <= record.DomainCount && i <= kMaxDomains; ++i) {
    const RecordDomain& domain = record.Domains[i];
    line += TypeName(domain.TypeCode);
    line += ' ';
    for (int j = 1; j <= ParamCount(domain.TypeCode); ++j) {
      line += common::FormatFixed(domain.Params[j], 0, ParamDecimals(domain.TypeCode, j));
      line += ' ';
    }
  }
  return line;
}

void WriteRecordLine(common::CrLfText& out, const SolutionRecord& record) {
  out.Line(RecordLine(record));
}

bool ProbeOldPopLayout(const std::string& bytes) {
  static const std::string kProbe = "(probe)";
  PopReader in(bytes, kProbe);
  try {
    if (!in.SkipSpace()) return false;
    in.Number("a fitness");
    in.Integer("a domain count");
    if (TypeCodeFromName(in.Name()) != kTypeMes) return false;
    for (int j = 1; j <= ParamCount(kTypeMes); ++j) in.Number("a parameter value");
    return in.NumberFollowsOnLine();
  } catch (const VeltaError&) {
    return false;
  }
}

void ReadPopulationText(RecordBatch& batch, const std::string& bytes, const std::string& path) {
  if (batch.RunFileCount < 0) batch.RunFileCount = 0;
  if (batch.RunFileCount >= kMaxRunFiles)
    throw VeltaError(path + ": a run set holds at most " + std::to_string(kMaxRunFiles) +
                     " run files");
  const bool old_layout = ProbeOldPopLayout(bytes);
  const int run_index = batch.RunFileCount + 1;
  const std::size_t records_before = batch.Records.size();
  PopReader in(bytes, path);
  try {
    bool any_record = false;
    while (in.SkipSpace()) {
      any_record = true;
      const int line = in.Line();
      in.MarkRecordStart();
      const SolutionRecord record = ReadRecord(in, old_layout, run_index);
      // A repeat of the record just before is the same solution written
      // again (elitism keeps it from generation to generation).
      if (!batch.Records.empty() && SameRecord(record, batch.Records.back())) continue;
      if (batch.RecordCount() >= kMaxRecords)
        throw VeltaError(AtLine(path, line, "a run set holds at most " +
                                                std::to_string(kMaxRecords) + " records"));
      batch.Records.push_back(record);
    }
    // A file without a single record is no run: a run that was stopped
    // before it wrote anything, say. Counting it would add a run with no
    // solutions to the statistics and to the run count of the names.
    if (!any_record) return;
  } catch (...) {
    batch.Records.resize(records_before);
    throw;
  }
  batch.RunFileCount = run_index;
  batch.OldPopLayout = old_layout;
}

void ReadPopulationFile(RecordBatch& batch, const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxPopFileBytes)
    throw VeltaError(path + ": " + std::to_string(size) + " bytes; a population file holds at most " +
                     std::to_string(kMaxPopFileBytes) + " bytes");
  ReadPopulationText(batch, common::ReadFileBytes(path), path);
}

}  // namespace velta
