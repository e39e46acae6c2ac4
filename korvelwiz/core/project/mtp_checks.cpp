/*
 * Takes a project file that the reader has already accepted and scans its raw lines a second time,
 * collecting warnings without changing anything. Lines are split into tokens at blanks, tabs and
 * CRs. A section is found by comparing a whole line, with its blanks collapsed, to a keyword. Each
 * domain's value line and switch line are located by counting lines from the "Domains - types"
 * line. The limits come from the settings the reader produced, so these checks must run after a
 * successful read.
 */
#include "project/mtp_checks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include "common/fixed_format.h"
#include "common/text_file.h"

namespace korvel {
namespace {

// Treating CR as a separator gives a CRLF line the same tokens as an LF line. An empty or
// all-blank line gives no tokens.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Collapses each run of blanks into one space and drops blanks at both ends. For example, "
// Optimization   used: " becomes "Optimization used:".
std::string Trimmed(const std::string& line) {
  const auto t = Tokens(line);
  std::string out;
  for (const auto& s : t) out += (out.empty() ? "" : " ") + s;
  return out;
}

// from_chars rejects a leading "+", so one is skipped here. The whole token must be consumed, so
// "1.5x" is no number.
bool Number(const std::string& token, double& v) {
  const char* first = token.data();
  if (!token.empty() && token.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, token.data() + token.size(), v);
  return ec == std::errc() && end == token.data() + token.size();
}

std::string Fixed(double v, int decimals) { return common::FormatFixed(v, 0, decimals); }

}  // namespace

std::vector<std::string> CheckProjectLines(const std::string& file, const std::vector<std::string>& lines,
                                           const ProjectSettings& s) {
  std::vector<std::string> out;
  // Turns the 0-based index into the 1-based line number used in messages.
  auto warn = [&](std::size_t index, const std::string& text) {
    out.push_back(file + ":" + std::to_string(index + 1) + ": " + text);
  };
  // Returns the first matching index, or lines.size() when no line matches; callers test for that
  // value.
  auto find = [&](const std::string& keyword) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (Trimmed(lines[i]) == keyword) return i;
    return lines.size();
  };

  const std::size_t tensors = find("Tensors:");
  if (tensors == lines.size())
    warn(0, "no \"Tensors:\" section: the g and A tensors are all zero");
  else if (s.gxx == 0 || s.gyy == 0 || s.gzz == 0 || s.Axx == 0 || s.Ayy == 0 || s.Azz == 0)
    warn(std::min(tensors + 1, lines.size() - 1), "a g or A principal value is zero");

  const std::size_t optimizer = find("Optimization used:");
  // False both when the section is missing (optimizer == size) and when its keyword is the last
  // line.
  if (optimizer + 1 < lines.size()) {
    std::string word = Trimmed(lines[optimizer + 1]);
    // Uppercasing lets "dso" or "hea" pass without a warning.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    if (word != "DSO" && word != "HEA")
      warn(optimizer + 1, "optimizer \"" + Trimmed(lines[optimizer + 1]) +
                              "\" is neither \"DSO\" nor \"HEA\"; the previous choice is kept");
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind with position 0 is a prefix test. A header on the last line has no count line after it
    // and is skipped.
    if (lines[i].rfind("Domains - types", 0) != 0 || i + 1 >= lines.size()) continue;
    double count_value = 0;
    const auto count_tokens = Tokens(lines[i + 1]);
    if (count_tokens.empty() || !Number(count_tokens[0], count_value)) continue;
    // The clamp keeps a negative or oversized count from walking past the domain lines; the cast
    // then truncates a fraction.
    const auto count = static_cast<std::size_t>(std::clamp(count_value, 0.0, double(kMaxDomains)));
    for (std::size_t k = 0; k < count; ++k) {
      // Domain lines follow the count line directly, so the 0-based domain k is on line i + 2 + k.
      const std::size_t at = i + 2 + k;
      if (at >= lines.size()) break;
      const auto t = Tokens(lines[at]);
      // Tokens 0 to 2 are the domain number, the group code and the type keyword. A line shorter
      // than that, or with an unknown keyword, is not judged.
      if (t.size() < 3) continue;
      const auto type = TypeFromKeyword(t[2]);
      if (!type) continue;
      const int n = ParamCount(*type);
      const int given = static_cast<int>(t.size()) - 3;
      if (given > n)
        warn(at, std::to_string(given - n) + " extra number(s): " + std::string(TypeKeyword(*type)) + " has " +
                     std::to_string(n) + " values");
      for (int p = 0; p < std::min(given, n); ++p) {
        double v = 0;
        // Checking stops at the first token that is not a number, so later values on that line are
        // not compared.
        if (!Number(t[static_cast<std::size_t>(p) + 3], v)) break;
        // File position p is parameter p of the type, which is also the index used by the limits.
        // The reader's rotation into Values does not apply to this comparison.
        const double lo = s.LimitMin[*type][p], hi = s.LimitMax[*type][p];
        if (v < lo || v > hi) {
          const ParamInfo& info = Param(*type, p);
          warn(at, "domain " + t[0] + " " + std::string(info.name) + " = " + t[static_cast<std::size_t>(p) + 3] +
                       " lies outside its limits " + Fixed(lo, info.decimals) + " .. " + Fixed(hi, info.decimals));
        }
      }
      const std::size_t switches = i + 2 + 2 * count + k;
      if (switches >= lines.size()) continue;
      const auto f = Tokens(lines[switches]);
      // The switch count is the number of tokens after the three leading ones. The reader gives
      // every absent flag the value false.
      const int flags = static_cast<int>(f.size()) - 3;
      if (f.size() >= 3 && flags < n)
        warn(switches, "domain " + f[0] + " has " + std::to_string(std::max(flags, 0)) + " of the " +
                           std::to_string(n) + " switches of " + std::string(TypeKeyword(*type)) +
                           "; the missing ones read as F");
    }
  }
  return out;
}

// Any exception from reading gives an empty list, so a file that cannot be read produces no
// warnings here.
std::vector<std::string> CheckProjectFile(const std::string& path, const ProjectSettings& settings) {
  std::vector<std::string> lines;
  try {
    lines = common::ReadTextLines(path);
  } catch (const std::exception&) {
    return {};
  }
  return CheckProjectLines(path, lines, settings);
}

}  // namespace korvel
