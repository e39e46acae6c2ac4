/*
 * Walks a project file held as lines, keeping a line index and a column into that line; every read
 * moves this position forward. Section searches and line reads take the rest of the current line
 * from the column and leave the cursor at the start of the next line. ReadChar stays within one
 * line, while NextToken crosses line ends to find the next token. A failure throws FormatError
 * with the file name and a 1-based line: the token's line for a bad value, or the current line
 * when the file ends too early. Real numbers must pass both a format check and NumberProblem.
 */
#include "project/mtp_cursor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/excerpt.h"
#include "project/format_error.h"
#include "project/value_rules.h"

namespace korvel {
namespace {

// Only blanks and tabs separate values; any other control character is part
// of the token it touches (and so makes it no number), never a separator
// that would shift the values after it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What may trail a keyword line or end a line without meaning anything.
bool IsSpace(char c) { return IsBlank(c) || c == '\r' || c == '\f' || c == '\v'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

// from_chars takes no leading "+"; one is allowed, but only before digits.
std::string_view WithoutPlus(std::string_view token) {
  // For example, "+1.5" becomes "1.5". A lone "+", "++1" and "+-1" keep their "+" and so fail to
  // parse.
  if (token.size() >= 2 && token[0] == '+' && token[1] != '+' && token[1] != '-') token.remove_prefix(1);
  return token;
}

std::string Quoted(std::string_view token) { return common::QuotedExcerpt(token); }

}  // namespace

MtpCursor::MtpCursor(std::string file, std::vector<std::string> lines)
    : file_(std::move(file)), lines_(std::move(lines)) {
  // A UTF-8 byte-order mark put there by an editor is no part of the first
  // keyword.
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // substr on a line shorter than three bytes yields the whole short line, which cannot equal the
  // mark.
  if (!lines_.empty() && std::string_view(lines_[0]).substr(0, kBom.size()) == kBom) lines_[0].erase(0, kBom.size());
}

// Past the last line this gives the last line's number, or 1 for an empty file, so an early end of
// file is reported at the last line.
int MtpCursor::LineNumber() const {
  if (line_ < lines_.size()) return static_cast<int>(line_) + 1;
  return lines_.empty() ? 1 : static_cast<int>(lines_.size());
}

void MtpCursor::Fail(int line, const std::string& what) const { throw FormatError(file_, line, what); }

void MtpCursor::FailAtEnd(std::string_view what) const {
  Fail(LineNumber(), "expected " + std::string(what) + ", found the end of the file");
}

// The search starts at the current column and then goes line by line. Every line it inspects is
// consumed, including the matching one, so the next read begins on the line after the keyword.
// section_line_ is set after the increment and therefore holds the keyword line's 1-based number.
// When no line matches and `rewind` is set, the cursor goes back to the first line; otherwise it
// stays at the end.
bool MtpCursor::FindSection(std::string_view keyword, Match match, bool rewind) {
  while (line_ < lines_.size()) {
    const std::string& whole = lines_[line_];
    // std::min keeps substr from throwing when the column lies beyond a short line.
    const std::string_view text = TrimRight(std::string_view(whole).substr(std::min(col_, whole.size())));
    const bool found = match == Match::kWhole ? text == keyword : text.substr(0, keyword.size()) == keyword;
    ++line_;
    col_ = 0;
    if (found) {
      section_line_ = static_cast<int>(line_);
      return true;
    }
  }
  if (rewind) SeekLine(0);
  return false;
}

std::string MtpCursor::ReadLine(std::string_view what) {
  if (AtEnd()) FailAtEnd(what);
  const std::string& whole = lines_[line_];
  std::string rest = col_ < whole.size() ? whole.substr(col_) : std::string();
  ++line_;
  col_ = 0;
  return rest;
}

void MtpCursor::SkipLine(std::string_view what) {
  if (AtEnd()) FailAtEnd(what);
  ++line_;
  col_ = 0;
}

char MtpCursor::ReadChar(std::string_view what) {
  if (AtEnd()) FailAtEnd(what);
  const std::string& whole = lines_[line_];
  // At the end of a line this returns '\n' without moving, so repeated calls keep returning '\n'.
  // Only ReadLine and SkipLine move to the next line. The reader relies on this to read missing
  // switches as false.
  if (col_ >= whole.size()) return '\n';
  return whole[col_++];
}

// Only "true" in any letter case, after trimming, counts as true. "1", "yes" and an empty line all
// give false.
bool MtpCursor::ReadBoolLine(std::string_view what) {
  const std::string line = ReadLine(what);
  const std::string_view text = Trim(line);
  static constexpr std::string_view kTrue = "true";
  if (text.size() != kTrue.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kTrue[i]) return false;
  return true;
}

bool MtpCursor::RestOfLineBlank() const {
  if (AtEnd()) return true;
  const std::string& whole = lines_[line_];
  for (std::size_t i = col_; i < whole.size(); ++i)
    if (!IsSpace(whole[i])) return false;
  return true;
}

// Blanks and empty line ends are skipped, and reaching the end of the file fails with `what`. The
// returned view points into lines_, and token_line_ records the token's line for messages.
std::string_view MtpCursor::NextToken(std::string_view what) {
  for (;;) {
    if (AtEnd()) FailAtEnd(what);
    const std::string& whole = lines_[line_];
    while (col_ < whole.size() && IsBlank(whole[col_])) ++col_;
    if (col_ < whole.size()) break;
    ++line_;
    col_ = 0;
  }
  const std::string& whole = lines_[line_];
  const std::size_t start = col_;
  while (col_ < whole.size() && !IsBlank(whole[col_])) ++col_;
  token_line_ = static_cast<int>(line_) + 1;
  return std::string_view(whole).substr(start, col_ - start);
}

double MtpCursor::ReadReal(std::string_view what) {
  const std::string_view token = NextToken(what);
  // Only plain decimal and exponent forms: from_chars alone would also take
  // "inf" and "nan", which no writer of these files produces.
  bool digits = false;
  // `digits` ends up true only when every character is a digit, a sign, a point or an exponent
  // letter, and at least one digit is present. For example, "1e5" passes, while "inf" and "0x1"
  // fail. from_chars must then consume the whole token and give a finite value; an overflowing
  // value such as "1e400" makes from_chars report an error.
  for (char c : token) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      digits = false;
      break;
    }
  }
  const std::string_view body = WithoutPlus(token);
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (!digits || ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value))
    Fail(token_line_, "expected " + std::string(what) + " (a number), found " + Quoted(token));
  if (const std::string problem = NumberProblem(value); !problem.empty())
    Fail(token_line_, std::string(what) + ": " + problem);
  return value;
}

// The token must be a whole int32 with no fraction. "3.0" fails because parsing stops at the
// point, and values outside the int32 range return an error code.
std::int32_t MtpCursor::ReadInt(std::string_view what) {
  const std::string_view token = NextToken(what);
  const std::string_view body = WithoutPlus(token);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (body.empty() || ec != std::errc() || end != body.data() + body.size())
    Fail(token_line_, "expected " + std::string(what) + " (an integer), found " + Quoted(token));
  return value;
}

}  // namespace korvel
